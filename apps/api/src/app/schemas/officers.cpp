/*
 * Declares the officer status body and answer, and builds the field list that the officer board in
 * gps.cpp extends.
 */
#include "app/schemas/officers.hpp"

namespace teskar::api::schemas {

const RecordSpec OfficerStatusUpdate{
    "OfficerStatusUpdate",
    {
        text("status").max_chars(40),
        text("site").max_chars(160).defaults_to(""),
        text("post_assignment").max_chars(160).defaults_to(""),
        text("note").defaults_to(""),
    },
};

// Returns a new list on each call and reads no global of this file, so gps.cpp can call it while
// its own globals are being initialised. The extra fields go last, which keeps the shared ones in
// the same order in both answers.
std::vector<Field> officer_status_fields(std::vector<Field> extra) {
    std::vector<Field> fields{text("username"),
                              text("status"),
                              text("site"),
                              text("post_assignment"),
                              text("current_dispatch_id"),
                              text("note"),
                              datetime("last_updated")};
    fields.insert(fields.end(), extra.begin(), extra.end());
    return fields;
}

const RecordSpec OfficerStatusOut{"OfficerStatusOut", officer_status_fields()};

}  // namespace teskar::api::schemas
