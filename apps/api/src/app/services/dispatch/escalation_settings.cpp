#include "app/services/dispatch/escalation_settings.hpp"

#include <algorithm>
#include <cstdio>

#include "app/services/audit.hpp"
#include "app/services/dispatch/dispatch_rules.hpp"
#include "app/services/dispatch/escalation_refresh.hpp"
#include "app/text.hpp"

namespace teskar::api::dispatch {
namespace {

using Settings = DispatchEscalationSettings;

// Equal values with objects compared by their keys, not their order (PostgreSQL may
// hand a stored object back in another order).
bool same_value(const Json& a, const Json& b) {
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size()) return false;
        for (const auto& [key, value] : a.items()) {
            const auto other = b.find(key);
            if (other == b.end() || !same_value(value, *other)) return false;
        }
        return true;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!same_value(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

// A Python-style literal of a text: single quotes unless it holds only the other kind.
std::string quoted(const std::string& text) {
    const char quote =
        text.find('\'') != std::string::npos && text.find('"') == std::string::npos ? '"' : '\'';
    std::string result(1, quote);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == quote || c == '\\') {
            result += '\\';
            result += c;
        } else if (c == '\n') {
            result += "\\n";
        } else if (c == '\r') {
            result += "\\r";
        } else if (c == '\t') {
            result += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            result += escaped;
        } else {
            result += c;
        }
    }
    return result + quote;
}

// The mapping form people read in the trail: {'key': value, …}, True/False/None.
std::string literal(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "None";
        case Json::value_t::boolean:
            return flag_text(value.get<bool>());
        case Json::value_t::number_integer:
            return std::to_string(value.get<std::int64_t>());
        case Json::value_t::number_unsigned:
            return std::to_string(value.get<std::uint64_t>());
        case Json::value_t::number_float:
            return float_text(value.get<double>());
        case Json::value_t::string:
            return quoted(value.get<std::string>());
        case Json::value_t::array: {
            std::string text = "[";
            for (std::size_t i = 0; i < value.size(); ++i)
                text += (i ? ", " : "") + literal(value[i]);
            return text + "]";
        }
        case Json::value_t::object: {
            std::string text = "{";
            bool first = true;
            for (const auto& [key, item] : value.items()) {
                text += (first ? "" : ", ") + quoted(key) + ": " + literal(item);
                first = false;
            }
            return text + "}";
        }
        default:
            return value.dump();
    }
}

// Row 1 as stored, added with the defaults when missing.
Settings stored_or_new_row(db::Session& session, DateTime now) {
    if (auto stored = session.get<Settings>(kEscalationSettingsId)) return *stored;
    Settings row{.id = kEscalationSettingsId,
                 .thresholds = default_thresholds(),
                 .updated_at = now,
                 .updated_by = "System"};
    if (session.add_if_absent(row)) return row;
    // Another session added it first: use theirs.
    return session.get<Settings>(kEscalationSettingsId).value();
}

}  // namespace

DispatchEscalationSettings get_escalation_settings(db::Session& session, DateTime now) {
    const Settings stored = stored_or_new_row(session, now);
    Settings row = stored;
    row.thresholds = normalized_thresholds(stored.thresholds);
    row.watch_percent =
        std::clamp(stored.watch_percent == 0 ? kDefaultWatchPercent : stored.watch_percent, 0,
                   kMaximumWatchPercent);
    row.critical_multiplier = std::max(
        stored.critical_multiplier == 0 ? kDefaultCriticalMultiplier : stored.critical_multiplier,
        kMinimumCriticalMultiplier);
    if (!same_value(row.thresholds, stored.thresholds) ||
        row.watch_percent != stored.watch_percent ||
        row.critical_multiplier != stored.critical_multiplier)
        session.update_columns(row, &Settings::thresholds, &Settings::watch_percent,
                               &Settings::critical_multiplier);
    return row;
}

std::string escalation_settings_text(bool enabled, int watch_percent, double critical_multiplier,
                                     const Json& thresholds) {
    Json values = Json::object();
    values["enabled"] = enabled;
    values["watch_percent"] = watch_percent;
    values["critical_multiplier"] = critical_multiplier;
    values["thresholds"] = thresholds;
    return literal(values);
}

DispatchEscalationSettings update_escalation_settings(db::Session& session,
                                                      const EscalationSettingsChange& change,
                                                      std::string_view actor, DateTime now) {
    Settings row = get_escalation_settings(session, now);
    const std::string before = escalation_settings_text(row.enabled, row.watch_percent,
                                                        row.critical_multiplier, row.thresholds);
    row.enabled = change.enabled;
    row.watch_percent = change.watch_percent;
    row.critical_multiplier = change.critical_multiplier;
    row.thresholds = normalized_thresholds(change.thresholds);
    row.updated_by = std::string(actor);
    session.update(row);  // stamps `updated_at`
    audit(session,
          {.entity_type = std::string(audit_entity::kDispatchSettings),
           .entity_id = std::to_string(kEscalationSettingsId),
           .actor = std::string(actor),
           .action = std::string(audit_action::kEscalationSettingsUpdated),
           .old_value = before,
           .new_value = escalation_settings_text(change.enabled, change.watch_percent,
                                                 change.critical_multiplier, change.thresholds)});
    refresh_dispatch_escalations(session, now, actor);
    // The refresh read the row again and stored its repairs (a watch share of 0 is 80).
    return get_escalation_settings(session, now);
}

}  // namespace teskar::api::dispatch
