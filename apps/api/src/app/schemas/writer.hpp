#pragma once

#include "app/json.hpp"
#include "app/schemas/field.hpp"

namespace teskar::api::schemas {

// The answer of `spec` built from `source`: named values, or a table row's columns
// (db::row_to_json), whose undeclared keys are dropped. Keys come in declared order; a
// key the source lacks takes the field's default, else null when the field may be null.
// Date-times (given as any text parse_datetime reads) follow the UTC rule, due dates keep
// their wall-clock form, snapshots are rewritten (answer_datetimes.hpp), numbers take the
// declared kind, nested records are written by their own declarations.
// A required key missing from the source, or a date-time that does not read, is a
// programming error: std::logic_error.
Json write(const RecordSpec& spec, const Json& source);

// One present value of `field` as `write` writes it (null stays null).
Json write_field(const RecordSpec& spec, const Field& field, const Json& value);

// `write` applied to every element of the array `sources`.
Json write_list(const RecordSpec& spec, const Json& sources);

}  // namespace teskar::api::schemas
