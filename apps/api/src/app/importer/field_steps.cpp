/*
 * Imports officer statuses, current GPS positions, GPS history and the GPS settings. Statuses,
 * positions and settings start from the stored row, or a fresh one, change its fields and tell
 * save_checked whether the row existed. History only adds rows, after comparing each with those
 * stored before the run. Statuses depend on state.users, so the users have to be imported first.
 */
#include <array>
#include <cmath>

#include "app/db/query.hpp"
#include "app/importer/import_steps.hpp"
#include "app/models/gps.hpp"
#include "app/models/officer_status.hpp"
#include "app/models/settings_tables.hpp"
#include "app/schemas/gps.hpp"

namespace teskar::api::importer {
namespace {

constexpr std::int64_t kSettingsRow = 1;

// The position fields that gps_locations.csv and gps_history.csv share.
template <class Row>
void fill_position_fields(Row& position, const SourceRow& row) {
    // These fields are assigned even when the source has no value, so an updated GPSLocation does
    // not mix old readings with new ones.
    position.accuracy_meters = row.number("AccuracyMeters");
    position.altitude_meters = row.number("AltitudeMeters");
    position.speed_mps = row.number("SpeedMps");
    position.heading_degrees = row.number("HeadingDegrees");
    position.captured_at = row.datetime("CapturedAt");
    position.site = row.text("Site");
    // An empty OfficerStatus cell stays empty, whereas an empty Source cell becomes "Imported".
    position.officer_status = row.absent_or("OfficerStatus", "Available");
    position.current_dispatch_id = row.text("CurrentDispatchID");
    position.source = row.empty_or("Source", "Imported");
}

// `value` when it has the type and bounds that the GPS settings form accepts for `name`.
std::optional<Json> accepted_gps_value(const std::string& name, const Json& value) {
    // The type and bounds come from the form's own schema, so a change there also changes what the
    // import accepts. `name` has to be a field of that schema.
    const schemas::Field& field = schemas::GPSSettingsUpdate.field(name);
    if (field.type == schemas::FieldType::Boolean) {
        if (value.is_boolean()) return value;
        return std::nullopt;
    }
    // JSON may write a whole number as a float: 30.0 passes and is returned as the integer 30,
    // while 30.5, the string "30" and true are refused.
    const bool whole =
        value.is_number_integer() ||
        (value.is_number_float() && std::trunc(value.get<double>()) == value.get<double>());
    if (!whole) return std::nullopt;
    const double number = value.get<double>();
    if ((field.minimum && number < *field.minimum) || (field.maximum && number > *field.maximum))
        return std::nullopt;
    return Json(static_cast<std::int64_t>(number));
}

}  // namespace

void import_officer_statuses(RunState& state) {
    for (const SourceRow& row : rows_of(state.data.officer_status)) {
        // Counted before the checks, so the total covers rows that are then skipped;
        // import_gps_history counts only the rows it adds.
        ++state.counts.officer_status;
        const std::string name = row.text("Username");
        if (name.empty()) continue;
        // The table refers to users: PostgreSQL would refuse the row.
        if (!state.users.contains(name)) {
            state.warnings << row.place() << ": skipped, no user " << Json(name).dump()
                           << std::endl;
            continue;
        }
        const auto stored = state.session.get<OfficerStatus>(name);
        // The stored row is the starting point, and whether there was one is passed to
        // save_checked below.
        OfficerStatus status = stored.value_or(OfficerStatus{.username = name});
        status.status = row.absent_or("Status", "Available");
        status.site = row.text("Site");
        status.post_assignment = row.text("PostAssignment");
        status.current_dispatch_id = row.text("CurrentDispatchID");
        status.note = row.text("Note");
        // The time of the import, not a value from the source row.
        status.last_updated = utc_now();
        save_checked(state, status, stored.has_value(), row.place());
    }
}

void import_gps_locations(RunState& state) {
    for (const SourceRow& row : rows_of(state.data.gps_locations)) {
        ++state.counts.gps;
        const std::string name = row.text("Username");
        if (name.empty()) continue;
        const auto stored = state.session.get<GPSLocation>(name);
        GPSLocation position = stored.value_or(GPSLocation{.username = name});
        // A position without coordinates is still saved here, while import_gps_history skips such
        // a row.
        position.latitude = row.number("Latitude");
        position.longitude = row.number("Longitude");
        fill_position_fields(position, row);
        position.received_at = row.datetime_or_now("ReceivedAt");
        position.sharing_enabled = row.flag("SharingEnabled");
        position.device_state = row.absent_or("DeviceState", "Waiting");
        position.error_message = row.text("ErrorMessage");
        save_checked(state, position, stored.has_value(), row.place());
    }
}

void import_gps_history(RunState& state) {
    for (const SourceRow& row : rows_of(state.data.gps_history)) {
        const std::string name = row.text("Username");
        const auto latitude = row.number("Latitude");
        const auto longitude = row.number("Longitude");
        // The coordinates are tested for presence, not for zero, so a latitude of 0.0 is kept.
        if (name.empty() || !latitude || !longitude) continue;
        // Read once, so the comparison below and the new row use the same time.
        const DateTime time = row.datetime_or_now("ReceivedAt");
        // Only ids up to the baseline are compared. With a baseline of 120, a line equal to row 80
        // is skipped, but two equal lines that match no earlier row are both added. A baseline of
        // 0 means there is nothing to compare, so the query is saved.
        if (state.before.gps_history > 0 &&
            state.session.query<GPSHistory>()
                .where(db::le(&GPSHistory::id, state.before.gps_history) &&
                       db::eq(&GPSHistory::username, name) &&
                       db::eq(&GPSHistory::received_at, time) &&
                       db::eq(&GPSHistory::latitude, *latitude) &&
                       db::eq(&GPSHistory::longitude, *longitude))
                .first())
            continue;
        GPSHistory position;
        position.username = name;
        position.latitude = *latitude;
        position.longitude = *longitude;
        position.received_at = time;
        fill_position_fields(position, row);
        add_checked(state, position, row.place());
        ++state.counts.gps_history;
    }
}

void import_gps_settings(RunState& state) {
    if (!state.data.gps_settings) return;
    const Json& source = *state.data.gps_settings;
    const auto stored = state.session.get<GPSSettings>(kSettingsRow);
    // A setting that the source leaves out or that is refused below keeps its stored value, or the
    // model's default when there is no row yet.
    GPSSettings settings = stored.value_or(GPSSettings{});
    // The values feed the GPS rules' timers: only what the settings form would accept.
    const std::array<std::pair<const char*, std::variant<bool GPSSettings::*, int GPSSettings::*>>,
                     6>
        fields = {{{"enabled", &GPSSettings::enabled},
                   {"update_interval_seconds", &GPSSettings::update_interval_seconds},
                   {"stale_after_seconds", &GPSSettings::stale_after_seconds},
                   {"critical_after_seconds", &GPSSettings::critical_after_seconds},
                   {"history_retention_days", &GPSSettings::history_retention_days},
                   {"show_accuracy_circles", &GPSSettings::show_accuracy_circles}}};
    for (const auto& [name, member] : fields) {
        const Json* value = json_member(source, name);
        // A missing key is passed over without a warning; only a value that is present and refused
        // gets one.
        if (!value) continue;
        const auto accepted = accepted_gps_value(name, *value);
        if (!accepted) {
            state.warnings << kGpsSettingsFile << ": " << name << " " << value->dump()
                           << " is not accepted by the GPS settings; the stored value stays"
                           << std::endl;
            continue;
        }
        // The variant's alternative fixes T as bool or int. The schema type of a field must agree
        // with its member: a Boolean field paired with an int member, or the reverse, would make
        // the JSON conversion fail or change the value's meaning. A member of another type needs a
        // further alternative in the variant.
        std::visit(
            [&](auto pointer) {
                using T = std::remove_reference_t<decltype(settings.*pointer)>;
                settings.*pointer = accepted->template get<T>();
            },
            member);
    }
    // The first non-empty of the two keys wins, then "satellite". Unlike the fields above, the
    // stored style plays no part in this choice.
    std::string map_style = json_text(json_member(source, "fallback_map_style"));
    if (map_style.empty()) map_style = json_text(json_member(source, "default_map_type"));
    settings.default_map_style = map_style.empty() ? "satellite" : map_style;
    settings.updated_by = "Legacy import";
    save_checked(state, settings, stored.has_value(), kGpsSettingsFile);
}

}  // namespace teskar::api::importer
