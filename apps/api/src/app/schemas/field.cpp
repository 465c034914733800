/*
 * Builds the field declarations that the record files chain together. A helper such as text()
 * makes a required, non-null field of one type; each modifier changes that object and returns it,
 * so a later call wins over an earlier one on the same setting. Limits are only stored here, not
 * applied to values. Vocabularies and nested records are kept as pointers and must outlive the
 * field.
 */
#include "app/schemas/field.hpp"

#include <stdexcept>

namespace teskar::api::schemas {

Field& Field::length(std::size_t min, std::size_t max) {
    min_length = min;
    max_length = max;
    return *this;
}

// Leaves min_length alone, so a minimum set earlier by length() stays.
Field& Field::max_chars(std::size_t max) {
    max_length = max;
    return *this;
}

Field& Field::range(double min, double max) {
    minimum = min;
    maximum = max;
    return *this;
}

Field& Field::at_least(double min) {
    minimum = min;
    return *this;
}

// The regex is compiled once and shared by copies of the field; a malformed pattern throws
// std::regex_error. Compiling comes before the move, which leaves the text of regex unspecified.
Field& Field::matching(std::string regex) {
    compiled_pattern = std::make_shared<const std::regex>(regex, std::regex::ECMAScript);
    pattern = std::move(regex);
    return *this;
}

Field& Field::at_least_items(std::size_t count) {
    min_items = count;
    return *this;
}

Field& Field::items(std::size_t min, std::size_t max) {
    min_items = min;
    max_items = max;
    return *this;
}

Field& Field::one_of(const Vocabulary& words) {
    vocabulary = &words;
    vocabulary_closed = true;
    return *this;
}

Field& Field::known_words(const Vocabulary& words) {
    vocabulary = &words;
    vocabulary_closed = false;
    return *this;
}

Field& Field::needed_by_rule() {
    required_by_rule = true;
    return *this;
}

// Null is tested before value is moved away. A non-null default leaves nullable as it was.
Field& Field::defaults_to(Json value) {
    presence = Presence::Defaulted;
    if (value.is_null()) nullable = true;
    default_value = std::move(value);
    return *this;
}

Field& Field::optional() {
    presence = Presence::Optional;
    nullable = true;
    return *this;
}

Field& Field::or_null() {
    nullable = true;
    return *this;
}

// Undoes only the null part of optional() and keeps the presence; called before optional(), it
// would be overwritten.
Field& Field::never_null() {
    nullable = false;
    return *this;
}

// Searches in order and returns a reference into fields, valid only while that vector isn't
// changed.
const Field& RecordSpec::field(std::string_view field_name) const {
    for (const Field& f : fields)
        if (f.name == field_name) return f;
    throw std::logic_error(name + " declares no field " + std::string(field_name));
}

namespace {
Field make(std::string name, FieldType type) {
    Field field;
    field.name = std::move(name);
    field.type = type;
    return field;
}
}  // namespace

Field text(std::string name) { return make(std::move(name), FieldType::Text); }
Field email(std::string name) { return make(std::move(name), FieldType::Email); }
Field integer(std::string name) { return make(std::move(name), FieldType::Integer); }
Field number(std::string name) { return make(std::move(name), FieldType::Number); }
Field boolean(std::string name) { return make(std::move(name), FieldType::Boolean); }
Field datetime(std::string name) { return make(std::move(name), FieldType::DateTime); }
Field due_date(std::string name) { return make(std::move(name), FieldType::DueDate); }
Field date(std::string name) { return make(std::move(name), FieldType::Date); }
Field text_list(std::string name) { return make(std::move(name), FieldType::TextList); }
Field email_list(std::string name) { return make(std::move(name), FieldType::EmailList); }
Field object(std::string name) { return make(std::move(name), FieldType::Object); }
Field object_list(std::string name) { return make(std::move(name), FieldType::ObjectList); }
Field minutes_table(std::string name) { return make(std::move(name), FieldType::MinutesTable); }
Field snapshot(std::string name) { return make(std::move(name), FieldType::Snapshot); }
Field file_list(std::string name) { return make(std::move(name), FieldType::FileList); }

// Only the address of spec is taken, so a record from another file can be nested even before it
// has been initialised.
Field record(std::string name, const RecordSpec& spec) {
    Field f = make(std::move(name), FieldType::Record);
    f.record = &spec;
    return f;
}

Field record_list(std::string name, const RecordSpec& spec) {
    Field f = make(std::move(name), FieldType::RecordList);
    f.record = &spec;
    return f;
}

}  // namespace teskar::api::schemas
