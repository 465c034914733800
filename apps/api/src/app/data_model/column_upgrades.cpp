/*
 * Holds the table of schema upgrades as data: for each table, the columns to add with DDL per
 * database, then the SQL that repairs its rows. Small helpers build the repeated column shapes and
 * `fill` builds the usual repair statement, while `build` assembles the list that
 * `column_upgrades` hands out. Corrections may read columns added just before them, so both the
 * columns-first order and the order within each list matter. Statements must also give the same
 * result when run again on a database already upgraded.
 */
#include "app/data_model/column_upgrades.hpp"

namespace teskar::api::data_model {
namespace {

// The constant default is what lets a NOT NULL column be added to a table that already has rows;
// those rows then read as '' rather than NULL.
ColumnUpgrade user_name_column(const std::string& column) {
    return {column, "VARCHAR(80) NOT NULL DEFAULT ''", "VARCHAR(80) NOT NULL DEFAULT ''"};
}
ColumnUpgrade long_text_column(const std::string& column) {
    return {column, "TEXT NOT NULL DEFAULT ''", "TEXT NOT NULL DEFAULT ''"};
}
ColumnUpgrade json_list_column(const std::string& column) {
    return {column, "JSON NOT NULL DEFAULT '[]'", "JSON NOT NULL DEFAULT '[]'"};
}
// Nullable with no default, so rows already stored hold NULL until a correction fills them, or
// keep NULL where none does, as with `escalated_at`.
ColumnUpgrade datetime_column(const std::string& column) {
    return {column, "DATETIME", "TIMESTAMP WITHOUT TIME ZONE"};
}
ColumnUpgrade float_column(const std::string& column) {
    return {column, "FLOAT", "DOUBLE PRECISION"};
}

// column := replacement where it is NULL (and, with `or_empty`, where it is '').
Correction fill(const std::string& table, const std::string& column, const std::string& replacement,
                bool or_empty) {
    // `replacement` is pasted in as SQL: a bare word such as created_by copies that column, while
    // a text literal needs its own quotes, as in "'[]'".
    std::string sql = "UPDATE " + table + " SET " + column + " = " + replacement + " WHERE " +
                      column + " IS NULL";
    // A freshly added NOT NULL column holds '' in old rows, so a NULL test alone would miss them.
    // For posts.updated_by this gives: SET updated_by = created_by WHERE updated_by IS NULL OR
    // updated_by = ''.
    if (or_empty) sql += " OR " + column + " = ''";
    return {sql};
}

// Within a table, a correction that copies a column comes after the one that fills it: posts sets
// `created_at` from :now before `updated_at` copies it, and settles `created_by` before
// `updated_by` does.
std::vector<TableUpgrade> build() {
    return {
        {"dispatch_orders",
         {user_name_column("updated_by"), json_list_column("email_recipients"),
          long_text_column("assignment_override_reason"), datetime_column("escalated_at"),
          datetime_column("escalation_acknowledged_at"),
          user_name_column("escalation_acknowledged_by"),
          long_text_column("escalation_acknowledgement_note")},
         {fill("dispatch_orders", "updated_by", "created_by", true),
          fill("dispatch_orders", "email_recipients", "'[]'", false),
          fill("dispatch_orders", "assignment_override_reason", "''", false),
          fill("dispatch_orders", "escalation_acknowledged_by", "''", false),
          fill("dispatch_orders", "escalation_acknowledgement_note", "''", false)}},
        {"gps_locations",
         {float_column("altitude_meters"),
          float_column("speed_mps"),
          float_column("heading_degrees"),
          {"source", "VARCHAR(80) NOT NULL DEFAULT 'Browser'",
           "VARCHAR(80) NOT NULL DEFAULT 'Browser'"}},
         {fill("gps_locations", "source", "'Browser'", true)}},
        {"posts",
         {datetime_column("created_at"), user_name_column("created_by"),
          datetime_column("updated_at"), user_name_column("updated_by")},
         {fill("posts", "default_start", "'08:00'", true),
          fill("posts", "default_end", "'16:00'", true),
          {"UPDATE posts SET created_at = :now WHERE created_at IS NULL", true},
          fill("posts", "updated_at", "created_at", false),
          fill("posts", "created_by", "''", false),
          fill("posts", "updated_by", "created_by", true)}},
        {"shifts",
         {datetime_column("created_at"), user_name_column("created_by"),
          user_name_column("updated_by")},
         {{"UPDATE shifts SET status = 'Call-Off' WHERE status IN ('Called Off', 'Call Off')"},
          fill("shifts", "created_at", "last_updated", false),
          fill("shifts", "created_by", "''", false),
          fill("shifts", "updated_by", "created_by", true)}},
        {"end_of_shift_reports",
         {user_name_column("submitted_by"),
          json_list_column("email_recipients"),
          {"email_status", "VARCHAR(40) NOT NULL DEFAULT 'Not sent'",
           "VARCHAR(40) NOT NULL DEFAULT 'Not sent'"},
          long_text_column("email_error"),
          user_name_column("reviewed_by"),
          datetime_column("reviewed_at"),
          long_text_column("review_notes"),
          datetime_column("last_updated")},
         {fill("end_of_shift_reports", "submitted_by", "dispatcher", true),
          fill("end_of_shift_reports", "email_recipients", "'[]'", false),
          fill("end_of_shift_reports", "email_status", "'Not sent'", true),
          fill("end_of_shift_reports", "email_error", "''", false),
          fill("end_of_shift_reports", "reviewed_by", "''", false),
          fill("end_of_shift_reports", "review_notes", "''", false),
          fill("end_of_shift_reports", "last_updated", "created_at", false)}},
    };
}

}  // namespace

const std::vector<TableUpgrade>& column_upgrades() {
    // Built on the first call and kept for the life of the process, so callers may hold the
    // reference.
    static const std::vector<TableUpgrade> upgrades = build();
    return upgrades;
}

}  // namespace teskar::api::data_model
