#pragma once

#include <cstddef>
#include <exception>
#include <string>

namespace teskar::api {

// While on, every thrown exception records the call stack at its throw site, so a
// fatal start-up error can be reported with the chain of calls that raised it.
// Costs a stack walk per throw: on during start-up only.
void record_throw_sites(bool on);

// The error trace of an exception caught by reference: its throw site's call stack
// (innermost call first) when it was recorded, the error's kind and its message,
// followed by those of nested exceptions. Each message is cut after
// `message_characters` characters (for log lines: messages may quote a request).
std::string describe_error(const std::exception& error,
                           std::size_t message_characters = std::string::npos);

// One line: the error's message, its kind and, when it was recorded, the function and
// program file that threw it, as in "Address already in use (std::system_error, thrown
// in teskar::api::http::Listener::open(...)+0x5c (/usr/bin/teskar-api))".
std::string error_summary(const std::exception& error);

}  // namespace teskar::api
