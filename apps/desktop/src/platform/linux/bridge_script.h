#pragma once

#include <string_view>

namespace teskar::desktop::linux_platform {

// The name of the script-message channel between pages and the shell.
inline constexpr std::string_view kBridgeChannel = "teskarHost";

// Injected at document start into the main frame of every page of the page origin: defines
// `desktopHost.invoke(command, args)`, which resolves with the command's result or rejects with
// the plain error text.
inline constexpr std::string_view kBridgeScript = R"js((() => {
  'use strict';
  if (window.top !== window || window.desktopHost) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.teskarHost;
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const text = (failure) => String(failure && failure.message ? failure.message : failure);
  const invoke = (command, args) => {
    let message;
    try {
      message = JSON.stringify({ command: String(command), args: args === undefined ? {} : args });
    } catch (failure) {
      return Promise.reject(text(failure));
    }
    return post(message).then(
      (reply) => {
        const answer = JSON.parse(reply);
        if (answer.ok) return answer.value;
        throw answer.error;
      },
      (failure) => { throw text(failure); });
  };
  Object.defineProperty(window, 'desktopHost', {
    value: Object.freeze({ invoke }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
)js";

}  // namespace teskar::desktop::linux_platform
