#pragma once

#include <map>
#include <string>

namespace teskar::test {

// `text` with every placeholder of `values` ("{own}") replaced by its value.
inline std::string replaced(std::string text, const std::map<std::string, std::string>& values) {
    for (const auto& [placeholder, value] : values)
        for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder))
            text.replace(at, placeholder.size(), value);
    return text;
}

}  // namespace teskar::test
