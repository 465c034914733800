#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/json.hpp"
#include "app/schemas/vocabulary.hpp"

namespace teskar::api::schemas {

struct RecordSpec;

enum class FieldType {
    Text,
    Email,  // text that must be a syntactically valid address
    Integer,
    Number,  // any JSON number; written as a floating-point value
    Boolean,
    DateTime,  // ISO-8601 text in; written by the UTC rule
    DueDate,   // written as ISO-8601 without zone and without conversion
    Date,      // a calendar date, exactly YYYY-MM-DD
    TextList,
    EmailList,
    Object,        // free-form object, written as it is
    ObjectList,    // list of free-form objects, written as they are
    MinutesTable,  // object of objects of whole numbers (word -> key -> minutes)
    Snapshot,      // list of snapshot rows, their date-time keys rewritten when written
    Record,        // a nested record
    RecordList,    // a list of nested records
    FileList,      // the files of a multipart body, read by the handler (never as JSON)
};

enum class Presence {
    Required,   // must be in the body (request) or the source (answer)
    Defaulted,  // takes `default_value` when left out
    Optional,   // may be left out and has no value then; null is accepted
};

// One declared field of a record. Built with the helpers below, e.g.
// `text("username").length(3, 80).pattern("^[A-Za-z0-9._-]+$")`.
struct Field {
    std::string name;
    FieldType type = FieldType::Text;
    Presence presence = Presence::Required;
    bool nullable = false;
    Json default_value;
    std::optional<double> minimum, maximum;             // inclusive
    std::optional<std::size_t> min_length, max_length;  // characters of a text or of each list item
    std::optional<std::size_t> min_items, max_items;
    std::string pattern;  // must match the whole text
    std::shared_ptr<const std::regex> compiled_pattern;
    const RecordSpec* record = nullptr;  // for Record and RecordList
    // The words of a text (or of each list item): described, not validated, so that a
    // rule's refusal keeps its own sentence. Closed: the rules accept no other word. Open:
    // the words the service writes, while a stored row may hold any text an import kept.
    const Vocabulary* vocabulary = nullptr;
    bool vocabulary_closed = false;
    // Described as required and not blank although the record lets it out: the route's
    // rule refuses it missing or blank with its own sentence.
    bool required_by_rule = false;

    Field& length(std::size_t min, std::size_t max);
    Field& max_chars(std::size_t max);
    Field& range(double min, double max);
    Field& at_least(double min);
    Field& matching(std::string regex);
    Field& at_least_items(std::size_t count);
    Field& items(std::size_t min, std::size_t max);
    Field& one_of(const Vocabulary& words);
    Field& known_words(const Vocabulary& words);
    Field& needed_by_rule();
    // Left out: takes `value` (null also makes the field nullable).
    Field& defaults_to(Json value);
    // Left out: no value; sent as null: present with null.
    Field& optional();
    Field& or_null();
    // After optional(): may be left out, but a null is refused (the column takes none).
    Field& never_null();
};

// A record: its name and its fields in the order they are written.
struct RecordSpec {
    std::string name;
    std::vector<Field> fields;

    // The field of that name; std::logic_error when the record does not declare it.
    const Field& field(std::string_view field_name) const;
};

Field text(std::string name);
Field email(std::string name);
Field integer(std::string name);
Field number(std::string name);
Field boolean(std::string name);
Field datetime(std::string name);
Field due_date(std::string name);
Field date(std::string name);
Field text_list(std::string name);
Field email_list(std::string name);
Field object(std::string name);
Field object_list(std::string name);
Field minutes_table(std::string name);
Field snapshot(std::string name);
Field record(std::string name, const RecordSpec& spec);
Field record_list(std::string name, const RecordSpec& spec);
Field file_list(std::string name);

}  // namespace teskar::api::schemas
