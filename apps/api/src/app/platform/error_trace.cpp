#include "app/platform/error_trace.hpp"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <vector>

#include "app/text.hpp"

namespace teskar::api {
namespace {

struct ThrowSite {
    const void* object;
    std::vector<void*> frames;
};

std::atomic<bool> recording{false};
std::mutex sites_guard;
std::deque<ThrowSite> recent_sites;  // newest first, a handful only
constexpr std::size_t kKeptSites = 16;

std::string demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && readable ? readable.get() : name;
}

// "module(mangled+0x1f) [0x...]" becomes "demangled+0x1f (module)".
std::string describe_frame(const char* symbol) {
    const std::string text = symbol;
    const auto open = text.find('(');
    const auto plus = text.find('+', open);
    const auto close = text.find(')', open);
    if (open == std::string::npos || close == std::string::npos || plus == std::string::npos ||
        plus == open + 1)
        return text;
    const std::string mangled = text.substr(open + 1, plus - open - 1);
    return demangle(mangled.c_str()) + text.substr(plus, close - plus) + " (" +
           text.substr(0, open) + ")";
}

// The frames from the throw site outwards, described; empty without symbols. Each frame
// holds the address a call returns to, which lies past the end of its function when the
// call is the function's last instruction (a throw), so the byte before it is named.
std::vector<std::string> throw_site_frames(const std::vector<void*>& frames) {
    std::vector<void*> calls;
    for (void* frame : frames) calls.push_back(static_cast<char*>(frame) - 1);
    std::unique_ptr<char*, void (*)(void*)> symbols(
        backtrace_symbols(calls.data(), static_cast<int>(calls.size())), std::free);
    if (!symbols) return {};
    // The recorder and the throw hook come first; the throw site follows them.
    std::size_t first = 0;
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (std::string_view(symbols.get()[i]).find("__cxa_throw") != std::string_view::npos)
            first = i + 1;
    std::vector<std::string> described;
    for (std::size_t i = first; i < calls.size(); ++i)
        described.push_back(describe_frame(symbols.get()[i]));
    return described;
}

// The described frames of the recorded throw site of `error`; empty when none was kept.
std::vector<std::string> recorded_frames(const std::exception& error) {
    std::lock_guard lock(sites_guard);
    for (const ThrowSite& site : recent_sites)
        if (site.object == &error) return throw_site_frames(site.frames);
    return {};
}

std::string describe_one(const std::exception& error, std::size_t message_characters) {
    std::string out;
    if (const auto frames = recorded_frames(error); !frames.empty()) {
        out = "Call stack at the throw site (innermost first):\n";
        for (std::size_t i = 0; i < frames.size(); ++i)
            out += "  #" + std::to_string(i) + " " + frames[i] + "\n";
    }
    const std::string message = message_characters == std::string::npos
                                    ? std::string(error.what())
                                    : excerpt(error.what(), message_characters);
    return out + demangle(typeid(error).name()) + ": " + message + "\n";
}

void record_site(const void* object) {
    std::vector<void*> frames(64);
    frames.resize(static_cast<std::size_t>(backtrace(frames.data(), 64)));
    std::lock_guard lock(sites_guard);
    recent_sites.push_front({object, std::move(frames)});
    if (recent_sites.size() > kKeptSites) recent_sites.pop_back();
}

}  // namespace

void record_throw_sites(bool on) { recording = on; }

std::string describe_error(const std::exception& error, std::size_t message_characters) {
    std::string out = describe_one(error, message_characters);
    try {
        std::rethrow_if_nested(error);
    } catch (const std::exception& nested) {
        out += "\nThe above error was raised while handling:\n" +
               describe_error(nested, message_characters);
    } catch (...) {
        out += "\nThe above error was raised while handling an unknown error\n";
    }
    return out;
}

std::string error_summary(const std::exception& error) {
    std::string message = error.what();
    for (char& c : message)
        if (c == '\n' || c == '\r') c = ' ';
    std::string summary = message + " (" + demangle(typeid(error).name());
    if (const auto frames = recorded_frames(error); !frames.empty())
        summary += ", thrown in " + frames.front();
    return summary + ")";
}

}  // namespace teskar::api

// Every throw passes through here on its way to the C++ runtime.
namespace __cxxabiv1 {
extern "C" void __cxa_throw(void* object, std::type_info* type, void (*destructor)(void*)) {
    using RealThrow = void (*)(void*, std::type_info*, void (*)(void*));
    static const auto real_throw = reinterpret_cast<RealThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
    if (teskar::api::recording.load(std::memory_order_relaxed)) teskar::api::record_site(object);
    real_throw(object, type, destructor);
    std::abort();
}
}  // namespace __cxxabiv1
