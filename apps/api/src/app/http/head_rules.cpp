#include "app/http/head_rules.hpp"

#include <algorithm>

namespace teskar::api::http {

std::uint64_t BodyLimits::of(BodyKind kind) const {
    switch (kind) {
        case BodyKind::Form:
            return form;
        case BodyKind::Multipart:
            return upload;
        case BodyKind::None:
        case BodyKind::Json:
        case BodyKind::OptionalJson:
            return json;
    }
    return json;
}

std::uint64_t BodyLimits::largest() const { return std::max({json, form, upload}); }

HeadRules::HeadRules(const RouteTable& routes, BodyLimits limits)
    : index_(routes), limits_(limits) {}

std::uint64_t HeadRules::body_limit(std::string_view method, std::string_view target) const {
    const RouteIndex::Match match = index_.find(method, target_path(target));
    return limits_.of(match.route ? match.route->body_kind : BodyKind::None);
}

std::string_view target_path(std::string_view target) { return target.substr(0, target.find('?')); }

}  // namespace teskar::api::http
