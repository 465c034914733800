#pragma once

#include <string>
#include <string_view>

#include "app/datetime.hpp"

namespace teskar::api {

// Prefixes of the public identifiers of operational records.
inline constexpr std::string_view kReportIdPrefix = "RPT";
inline constexpr std::string_view kDispatchIdPrefix = "DSP";
inline constexpr std::string_view kShiftIdPrefix = "SHF";
inline constexpr std::string_view kPostIdPrefix = "POST";
inline constexpr std::string_view kEndOfShiftIdPrefix = "EOS";
inline constexpr std::string_view kEmergencyIdPrefix = "SOS";

// "{prefix}-YYYYMMDD-XXXXXXXX": the UTC date of `now` and 32 bits
// from the secure random source as upper-case hexadecimal. Nothing is stored and
// uniqueness is not checked: a collision fails on the primary key at commit.
std::string public_id(std::string_view prefix, DateTime now);

}  // namespace teskar::api
