#pragma once

#include <string_view>

namespace teskar::api::docs {

// The documentation viewers, built into the program from their npm packages; ReDoc's
// logo is our own file (its bundle would load one from its makers' site).
std::string_view swagger_ui_script();
std::string_view swagger_ui_stylesheet();
std::string_view swagger_ui_favicon();
std::string_view redoc_script();
std::string_view redoc_logo();

}  // namespace teskar::api::docs
