#pragma once

#include <string>

#include "app/json.hpp"

// Values as change notes in the trail show them, in the literal forms people know from
// the older installation: {'key': value, …}, 'text', True/False/None, 2.0.
namespace teskar::api {

// A text in single quotes (double quotes when it holds only single ones), with
// backslash escapes for the quote, backslash and control characters.
std::string python_quoted(const std::string& text);

// Any JSON value in that form; objects keep their key order.
std::string python_literal(const Json& value);

}  // namespace teskar::api
