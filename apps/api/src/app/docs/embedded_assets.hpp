#pragma once

#include <string_view>

namespace teskar::api::docs {

// The documentation viewers, built into the program from their npm packages.
std::string_view swagger_ui_script();
std::string_view swagger_ui_stylesheet();
std::string_view redoc_script();

}  // namespace teskar::api::docs
