/*
 * Maps four groups of settings to a table each: e-mail, dispatch escalation, roster and GPS. Their
 * keys are plain integers without autoincrement, and the structs start with id 1, so a
 * default-constructed object already addresses the one row its table is meant to hold. Each table
 * also has an updated_at column marked as stamped and an updated_by name. The starting values sit
 * in the struct members and are not repeated in the column lists.
 */
#include "app/models/settings_tables.hpp"

namespace teskar::api {

// The three recipient lists are JSON columns, so each is read and written as a whole and a single
// address cannot be changed on its own. They are kept apart so that reports, dispatches and
// end-of-shift mails can go to different people.
const db::Table<EmailSettings>& EmailSettings::table() {
    using namespace db;
    // Nothing in the declaration limits the table to one row; that rests on callers keeping id at
    // 1. An object saved under another id would be a second row beside the first.
    static const Table<EmailSettings> declaration(
        "email_settings",
        {
            column(&EmailSettings::id, "id", integer(), {.primary_key = true}),
            column(&EmailSettings::enabled, "enabled", boolean()),
            column(&EmailSettings::smtp_host, "smtp_host", text(255)),
            column(&EmailSettings::smtp_port, "smtp_port", integer()),
            column(&EmailSettings::security, "security", text(40)),
            column(&EmailSettings::smtp_username, "smtp_username", text(255)),
            column(&EmailSettings::sender_email, "sender_email", text(255)),
            column(&EmailSettings::sender_name, "sender_name", text(160)),
            column(&EmailSettings::report_recipients, "report_recipients", json()),
            column(&EmailSettings::dispatch_recipients, "dispatch_recipients", json()),
            column(&EmailSettings::eos_recipients, "eos_recipients", json()),
            column(&EmailSettings::send_eos_on_submit, "send_eos_on_submit", boolean()),
            column(&EmailSettings::updated_at, "updated_at", date_time(), {.stamped = true}),
            column(&EmailSettings::updated_by, "updated_by", text(80)),
        });
    return declaration;
}

// The multiplier is floating while the percentage is an integer, so a factor such as 1.5 can be
// stored but a percentage such as 82.5 cannot. The thresholds are one JSON object, so adding an
// entry needs no new column.
const db::Table<DispatchEscalationSettings>& DispatchEscalationSettings::table() {
    using namespace db;
    static const Table<DispatchEscalationSettings> declaration(
        "dispatch_escalation_settings",
        {
            column(&DispatchEscalationSettings::id, "id", integer(), {.primary_key = true}),
            column(&DispatchEscalationSettings::enabled, "enabled", boolean()),
            column(&DispatchEscalationSettings::watch_percent, "watch_percent", integer()),
            column(&DispatchEscalationSettings::critical_multiplier, "critical_multiplier",
                   floating()),
            column(&DispatchEscalationSettings::thresholds, "thresholds", json()),
            column(&DispatchEscalationSettings::updated_at, "updated_at", date_time(),
                   {.stamped = true}),
            column(&DispatchEscalationSettings::updated_by, "updated_by", text(80)),
        });
    return declaration;
}

// Units differ between these columns and are given only by their names: two are in minutes and one
// in hours. The default confirmation window of 24 hours equals 1440 minutes, so convert before
// comparing it with the others.
const db::Table<RosterSettings>& RosterSettings::table() {
    using namespace db;
    static const Table<RosterSettings> declaration(
        "roster_settings",
        {
            column(&RosterSettings::id, "id", integer(), {.primary_key = true}),
            column(&RosterSettings::early_check_in_minutes, "early_check_in_minutes", integer()),
            column(&RosterSettings::late_grace_minutes, "late_grace_minutes", integer()),
            column(&RosterSettings::upcoming_confirmation_hours, "upcoming_confirmation_hours",
                   integer()),
            column(&RosterSettings::updated_at, "updated_at", date_time(), {.stamped = true}),
            column(&RosterSettings::updated_by, "updated_by", text(80)),
        });
    return declaration;
}

// The first three durations are in seconds and the retention is in days. With the struct's
// defaults, 90 seconds to stale spans six update intervals of 15 seconds, and 300 seconds to
// critical spans twenty. Raising the interval without the other two shrinks that margin: at 60
// seconds, stale is reached after one and a half intervals.
const db::Table<GPSSettings>& GPSSettings::table() {
    using namespace db;
    static const Table<GPSSettings> declaration(
        "gps_settings",
        {
            column(&GPSSettings::id, "id", integer(), {.primary_key = true}),
            column(&GPSSettings::enabled, "enabled", boolean()),
            column(&GPSSettings::update_interval_seconds, "update_interval_seconds", integer()),
            column(&GPSSettings::stale_after_seconds, "stale_after_seconds", integer()),
            column(&GPSSettings::critical_after_seconds, "critical_after_seconds", integer()),
            column(&GPSSettings::history_retention_days, "history_retention_days", integer()),
            column(&GPSSettings::show_accuracy_circles, "show_accuracy_circles", boolean()),
            column(&GPSSettings::default_map_style, "default_map_style", text(30)),
            column(&GPSSettings::updated_at, "updated_at", date_time(), {.stamped = true}),
            column(&GPSSettings::updated_by, "updated_by", text(80)),
        });
    return declaration;
}

}  // namespace teskar::api
