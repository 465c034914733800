#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace teskar::desktop {

// The one window with its web view, as the host creates it.
struct WindowSpec {
    std::string label;
    std::string title;
    std::string start_url;
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    bool centered = true;
    bool resizable = true;
    bool decorations = true;
    bool visible = true;
    bool focus = true;
    std::string icon_png;  // bytes of the window icon, or empty
};

// The application's own page origin: `scheme`://`host`.
struct PageOrigin {
    std::string scheme;
    std::string host;
    std::string text() const { return scheme + "://" + host; }
};

struct HostSpec {
    WindowSpec window;
    PageOrigin origin;
    bool developer_tools = false;
};

struct SchemeResponse {
    int status = 200;
    std::string reason = "OK";
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// The answer of a named command: a JSON result, or the error text the page's call rejects with.
struct CommandReply {
    bool resolved = false;
    std::string payload;
};

enum class RunEvent { close_requested, exit_requested, exit };

struct HostCallbacks {
    // Answers a request of the page origin; `target` is the path with its query string.
    std::function<SchemeResponse(std::string_view target)> serve;
    // Answers a named command of a page; empty when no command of that name exists.
    std::function<std::optional<CommandReply>(std::string_view name, std::string_view args_json)>
        invoke;
    // Runs on the event loop once the window exists.
    std::function<void()> setup;
    std::function<void(RunEvent)> on_run_event;
    // Where a download that a page started is saved, given the page's file name.
    std::function<Result<std::filesystem::path>(std::string_view suggested_name)>
        download_destination;
};

// The desktop window framework: one window with a web view on the page origin.
class WindowHost {
  public:
    virtual ~WindowHost() = default;
    virtual Status build(const HostSpec& spec, HostCallbacks callbacks) = 0;
    // Runs the event loop until the window has closed; the exit code of the program.
    virtual int run() = 0;
};

}  // namespace teskar::desktop
