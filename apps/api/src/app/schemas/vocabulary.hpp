#pragma once

#include <span>
#include <string_view>

namespace teskar::api::schemas {

// A named list of the words a text field takes. The rules that check or write the words
// read the same list as the API description, which shows it as an enum under `name`.
struct Vocabulary {
    std::string_view name;  // "DispatchStatus"
    std::span<const std::string_view> words;
};

}  // namespace teskar::api::schemas
