# Writes a header holding the application configuration and the window icon as byte strings.
# Run as: cmake -DCONFIG=<json> -DICON=<png> -DOUTPUT=<header> -P embed_shell_resources.cmake

function(byte_string file out_var)
  file(READ "${file}" hex HEX)
  file(SIZE "${file}" size)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  set(${out_var} "std::string_view(\"${escaped}\", ${size})" PARENT_SCOPE)
endfunction()

byte_string("${CONFIG}" config_bytes)
byte_string("${ICON}" icon_bytes)
file(WRITE "${OUTPUT}.tmp" "// Generated from config/application.json and the window icon. Do not edit.
#pragma once

#include <string_view>

namespace teskar::desktop::generated {

inline constexpr std::string_view kApplicationConfigJson = ${config_bytes};
inline constexpr std::string_view kWindowIconPng = ${icon_bytes};

}  // namespace teskar::desktop::generated
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
