#include <iostream>
#include <mutex>
#include <regex>

#include "app/http/server_traits.hpp"
#include "app/text.hpp"

namespace teskar::api::http {
namespace {

constexpr std::size_t kMessageCharacters = 1000;

}  // namespace

void ServerMessages::write(const char* level, const std::string& message) {
    static const std::regex query_string(R"(\?[^\s;'"]*)");
    // Cut first: the regular expression engine recurses over the whole text.
    const std::string safe =
        std::regex_replace(excerpt(message, kMessageCharacters), query_string, "");
    // One lock for every instance: RESTinio makes its own besides ours.
    static std::mutex guard;
    std::lock_guard lock(guard);
    std::cerr << "[http] " << level << ": " << safe << std::endl;
}

}  // namespace teskar::api::http
