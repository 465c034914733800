/*
 * Turns field values into the text an audit row stores. ChangeAudit takes one of the two forms as
 * its `Text` parameter.
 */
#include "app/services/change_audit.hpp"

#include "app/text.hpp"

namespace teskar::api {

std::string PlainChangeText::of(bool value) { return flag_text(value); }
std::string PlainChangeText::of(double value) { return float_text(value); }
std::string PlainChangeText::of(const std::optional<double>& value) {
    return value ? float_text(*value) : "None";
}

std::string FalsyAsEmptyChangeText::of(bool value) { return value ? flag_text(true) : ""; }
std::string FalsyAsEmptyChangeText::of(int value) { return value ? std::to_string(value) : ""; }
std::string FalsyAsEmptyChangeText::of(double value) { return value != 0 ? float_text(value) : ""; }
// Unset and 0.0 both write "", yet a change from one to the other still gets its audit row.
std::string FalsyAsEmptyChangeText::of(const std::optional<double>& value) {
    return value && *value != 0 ? float_text(*value) : "";
}

}  // namespace teskar::api
