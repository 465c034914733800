#pragma once

#include <exception>
#include <string>

namespace teskar::api {

// While on, every thrown exception records the call stack at its throw site, so a
// fatal start-up error can be reported with the chain of calls that raised it.
// Costs a stack walk per throw: on during start-up only.
void record_throw_sites(bool on);

// The error trace of an exception caught by reference: its throw site's call stack
// (innermost call first) when it was recorded, the error's kind and its message,
// followed by those of nested exceptions.
std::string describe_error(const std::exception& error);

}  // namespace teskar::api
