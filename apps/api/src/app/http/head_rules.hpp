#pragma once

#include <cstdint>
#include <string_view>

#include "app/http/route.hpp"
#include "app/http/route_index.hpp"

namespace teskar::api::http {

// Bounds of a request body by what its route reads from it.
struct BodyLimits {
    static constexpr std::uint64_t kMebibyte = 1024 * 1024;

    std::uint64_t json = kMebibyte;         // JSON bodies; also routes that read none
    std::uint64_t form = 8 * 1024;          // application/x-www-form-urlencoded (the sign-in form)
    std::uint64_t upload = 51 * kMebibyte;  // multipart files

    std::uint64_t of(BodyKind kind) const;
    std::uint64_t largest() const;
};

// What the server decides from a request's head alone, before it reads the body.
class HeadRules {
  public:
    // The table must outlive the rules.
    HeadRules(const RouteTable& routes, BodyLimits limits);

    // The bound of the body of `method` on `target` (as sent, query included): that of
    // its route's body kind; the JSON bound for a request no route takes.
    std::uint64_t body_limit(std::string_view method, std::string_view target) const;
    const BodyLimits& limits() const { return limits_; }
    const RouteIndex& routes() const { return index_; }

  private:
    RouteIndex index_;
    BodyLimits limits_;
};

// The path of a request target: what comes before its query.
std::string_view target_path(std::string_view target);

}  // namespace teskar::api::http
