/*
 * Interposes the C++ runtime's throw function to remember where recent exceptions were thrown, and
 * renders a caught exception with that stack. While recording is on, a throw stores the object's
 * address and its raw return addresses in a short list under a mutex, then goes on to the real
 * runtime function. Describing an error looks its address up in that list and only then resolves
 * symbols, so the costlier text work is left to reporting. Recording must therefore be on before
 * the throw for a stack to appear.
 */
#include "app/error_trace.hpp"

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
    // The buffer comes from malloc, hence std::free; the returned string copies it before it is
    // released. A name that cannot be demangled is returned as it is.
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
    // A frame without a symbol name, such as "app(+0x1f) [0x5]", is returned unchanged. With
    // "app(_Z3foov+0x1f) [0x5]" the parts give "foo()+0x1f (app)".
    if (open == std::string::npos || close == std::string::npos || plus == std::string::npos ||
        plus == open + 1)
        return text;
    const std::string mangled = text.substr(open + 1, plus - open - 1);
    return demangle(mangled.c_str()) + text.substr(plus, close - plus) + " (" +
           text.substr(0, open) + ")";
}

std::string describe_frames(const std::vector<void*>& frames) {
    std::string out = "Call stack at the throw site (innermost first):\n";
    std::unique_ptr<char*, void (*)(void*)> symbols(
        backtrace_symbols(frames.data(), static_cast<int>(frames.size())), std::free);
    if (!symbols) return out + "  (no symbols)\n";
    // The recorder and the throw hook come first; the throw site follows them.
    std::size_t first = 0;
    // The last match wins: with record_site at 0, __cxa_throw at 1 and the thrower at 2, `first`
    // is 2 and the thrower prints as #0. Without a match, all the frames are printed.
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (std::string_view(symbols.get()[i]).find("__cxa_throw") != std::string_view::npos)
            first = i + 1;
    for (std::size_t i = first; i < frames.size(); ++i)
        out += "  #" + std::to_string(i - first) + " " + describe_frame(symbols.get()[i]) + "\n";
    return out;
}

std::string describe_one(const std::exception& error) {
    std::string out;
    {
        std::lock_guard lock(sites_guard);
        for (const ThrowSite& site : recent_sites) {
            // Matches only if the std::exception part lies at the start of the thrown object;
            // otherwise the error is described without a stack. Addresses can be reused, so the
            // newest-first order picks the latest throw.
            if (site.object == &error) {
                out = describe_frames(site.frames);
                break;
            }
        }
    }
    return out + demangle(typeid(error).name()) + ": " + error.what() + "\n";
}

void record_site(const void* object) {
    std::vector<void*> frames(64);
    // At most 64 frames are kept, the innermost ones. The walk is done before the lock is taken,
    // so throwing threads wait for each other only while the list changes.
    frames.resize(static_cast<std::size_t>(backtrace(frames.data(), 64)));
    std::lock_guard lock(sites_guard);
    recent_sites.push_front({object, std::move(frames)});
    if (recent_sites.size() > kKeptSites) recent_sites.pop_back();
}

}  // namespace

void record_throw_sites(bool on) { recording = on; }

std::string describe_error(const std::exception& error) {
    std::string out = describe_one(error);
    try {
        std::rethrow_if_nested(error);
    } catch (const std::exception& nested) {
        out += "\nThe above error was raised while handling:\n" + describe_error(nested);
    } catch (...) {
        out += "\nThe above error was raised while handling an unknown error\n";
    }
    return out;
}

}  // namespace teskar::api

// Every throw passes through here on its way to the C++ runtime.
namespace __cxxabiv1 {
extern "C" void __cxa_throw(void* object, std::type_info* type, void (*destructor)(void*)) {
    using RealThrow = void (*)(void*, std::type_info*, void (*)(void*));
    // RTLD_NEXT finds the definition that follows this one in the search order; a plain lookup
    // could return this function and recurse without end. It is resolved once, at the first throw.
    static const auto real_throw = reinterpret_cast<RealThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
    if (teskar::api::recording.load(std::memory_order_relaxed)) teskar::api::record_site(object);
    real_throw(object, type, destructor);
    // The real function does not return; the abort keeps that promise for this one too.
    std::abort();
}
}  // namespace __cxxabiv1
