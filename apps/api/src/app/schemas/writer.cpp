/*
 * Builds outgoing JSON from record declarations: write walks the spec's fields, write_field
 * converts one value by its declared type, and nested records lead back into write or write_list,
 * so the recursion follows the nesting of the declarations. Types are not checked in general; a
 * value whose type needs no conversion passes through unchanged. Failures raised here are
 * std::logic_error and name the record.
 */
#include "app/schemas/writer.hpp"

#include <cmath>
#include <stdexcept>

#include "app/datetime.hpp"
#include "app/schemas/answer_datetimes.hpp"

namespace teskar::api::schemas {
namespace {

DateTime read_datetime(const RecordSpec& spec, const Field& field, const Json& value) {
    if (value.is_string())
        if (const auto parsed = parse_datetime(value.get_ref<const std::string&>())) return *parsed;
    throw std::logic_error(spec.name + "." + field.name + " is no date-time: " + value.dump());
}

}  // namespace

Json write_field(const RecordSpec& spec, const Field& field, const Json& value) {
    // Comes before the switch so that a null date-time does not reach read_datetime, which throws
    // for anything but readable text.
    if (value.is_null()) return value;
    switch (field.type) {
        case FieldType::DateTime:
            return to_api_text(read_datetime(spec, field, value));
        case FieldType::DueDate:
            return due_date_text(read_datetime(spec, field, value));
        case FieldType::Snapshot:
            return snapshot_rows_utc(value);
        case FieldType::Number:
            return value.is_number() ? Json(value.get<double>()) : value;
        case FieldType::Integer:
            // A float without a fraction becomes an integer, 3.0 giving 3, while 3.5 goes out as
            // it is.
            if (value.is_number_float() && std::trunc(value.get<double>()) == value.get<double>())
                return static_cast<std::int64_t>(value.get<double>());
            return value;
        case FieldType::Record:
            return write(*field.record, value);
        case FieldType::RecordList:
            return write_list(*field.record, value);
        default:
            return value;
    }
}

Json write(const RecordSpec& spec, const Json& source) {
    if (!source.is_object())
        throw std::logic_error(spec.name + " is written from an object, not " + source.dump());
    Json answer = Json::object();
    for (const Field& field : spec.fields) {
        // A null present in the source counts as found, so it stays null and does not take the
        // default.
        const auto found = source.find(field.name);
        if (found != source.end())
            answer[field.name] = write_field(spec, field, *found);
        else if (field.presence == Presence::Defaulted)
            answer[field.name] = write_field(spec, field, field.default_value);
        else if (field.nullable)
            answer[field.name] = nullptr;
        else
            throw std::logic_error(spec.name + " needs " + field.name);
    }
    return answer;
}

Json write_list(const RecordSpec& spec, const Json& sources) {
    if (!sources.is_array())
        throw std::logic_error(spec.name + " list is written from an array, not " + sources.dump());
    // Starts as an array so that an empty source gives [] and not null.
    Json answers = Json::array();
    for (const Json& source : sources) answers.push_back(write(spec, source));
    return answers;
}

}  // namespace teskar::api::schemas
