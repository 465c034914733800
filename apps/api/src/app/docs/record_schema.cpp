/*
 * Turns a record description into JSON Schema. For each field, field_schema takes what
 * value_schema picks for its type and adds null and the default; a field that holds records leads
 * back into record_schema_ref, so nested records are walked depth first. Records and vocabularies
 * are stored under their names in the shared `components`, and their users get only a "$ref". That
 * makes one `components` object the memory of a whole run: what it already holds is not described
 * again.
 */
#include "app/docs/record_schema.hpp"

#include <regex>
#include <stdexcept>

#include "app/schemas/field.hpp"

namespace teskar::api::docs {
namespace {

using schemas::FieldType;

// The words of a pattern that only lists them ("^(night|day|system)$", "^password$").
Json pattern_words(const std::string& pattern) {
    // Both parentheses are optional here, so "^password$" matches as a list of one word. Any other
    // regex sign, such as "." or "[", makes the match fail.
    static const std::regex listing(R"(\^\(?([A-Za-z0-9 _-]+(?:\|[A-Za-z0-9 _-]+)*)\)?\$)");
    std::smatch match;
    // Null means "not a plain list"; text_schema then keeps the pattern alone and writes no
    // "enum".
    if (!std::regex_match(pattern, match, listing)) return nullptr;
    const std::string words = match[1].str();
    const bool grouped = pattern[1] == '(';
    // Without a group the anchors bind to the outer words only: "^a|b$" accepts all that begins
    // with a or ends with b, which is no list of words.
    if (!grouped && words.find('|') != std::string::npos) return nullptr;  // "^a|b$"
    Json list = Json::array();
    std::size_t start = 0;
    // For "night|day|system" the bars stand at 5 and 9, so the loop adds "night" and "day", and
    // the push after it adds "system", which no bar follows.
    for (std::size_t bar; (bar = words.find('|', start)) != std::string::npos; start = bar + 1)
        list.push_back(words.substr(start, bar - start));
    list.push_back(words.substr(start));
    return list;
}

// Fields may share a vocabulary: its schema comes out equal each time and is stored again. A
// different schema already under that name throws, since one "$ref" cannot stand for both.
Json vocabulary_ref(const schemas::Vocabulary& vocabulary, Json& components) {
    const std::string name(vocabulary.name);
    Json words = Json::array();
    for (const std::string_view word : vocabulary.words) words.push_back(std::string(word));
    Json schema{{"title", name}, {"type", "string"}, {"enum", std::move(words)}};
    if (components.contains(name) && components[name] != schema)
        throw std::logic_error("Two vocabularies are named " + name);
    components[name] = std::move(schema);
    return Json{{"$ref", "#/components/schemas/" + name}};
}

// A vocabulary settles the schema alone; format, lengths and pattern count only for fields without
// one.
Json text_schema(const schemas::Field& field, Json& components, const char* format = nullptr) {
    if (field.vocabulary) {
        Json words = vocabulary_ref(*field.vocabulary, components);
        if (field.vocabulary_closed) return words;
        // An open vocabulary lists its words as suggestions: the plain string alternative lets
        // other text fit as well. The doubled braces make an object, where {"type", "string"}
        // alone would be a two-item array.
        return Json{{"anyOf", Json::array({std::move(words), {{"type", "string"}}})}};
    }
    Json schema{{"type", "string"}};
    if (format) schema["format"] = format;
    if (field.min_length) schema["minLength"] = *field.min_length;
    // A rule that requires the text implies at least one character, but the field's own minimum
    // wins when it has one.
    if (field.required_by_rule && !field.min_length) schema["minLength"] = 1;
    if (field.max_length) schema["maxLength"] = *field.max_length;
    if (!field.pattern.empty()) {
        schema["pattern"] = field.pattern;
        if (Json words = pattern_words(field.pattern); !words.is_null())
            schema["enum"] = std::move(words);
    } else if (field.required_by_rule) {
        // JSON Schema patterns are not anchored, so this asks for one character that is not a
        // blank anywhere: "   " has length 3 and still does not fit. A field with its own pattern
        // keeps that instead.
        schema["pattern"] = R"(\S)";
    }
    return schema;
}

Json number_schema(const schemas::Field& field, const char* type) {
    Json schema{{"type", type}};
    // The test is whether a limit is set, not its value, so a minimum of 0 is written too.
    if (field.minimum) schema["minimum"] = *field.minimum;
    if (field.maximum) schema["maximum"] = *field.maximum;
    return schema;
}

Json list_of(Json items, const schemas::Field& field) {
    Json schema{{"type", "array"}, {"items", std::move(items)}};
    if (field.min_items) schema["minItems"] = *field.min_items;
    if (field.max_items) schema["maxItems"] = *field.max_items;
    return schema;
}

Json value_schema(const schemas::Field& field, Json& components) {
    switch (field.type) {
        case FieldType::Text:
            return text_schema(field, components);
        case FieldType::Email:
            return text_schema(field, components, "email");
        case FieldType::Integer:
            return number_schema(field, "integer");
        case FieldType::Number:
            return number_schema(field, "number");
        case FieldType::Boolean:
            return Json{{"type", "boolean"}};
        case FieldType::DateTime:
            return text_schema(field, components, "date-time");
        case FieldType::DueDate:
            return text_schema(field, components);
        case FieldType::Date:
            return text_schema(field, components, "date");
        case FieldType::TextList:
            // The same field feeds both levels: its lengths, pattern and vocabulary describe each
            // item, its item counts the list.
            return list_of(text_schema(field, components), field);
        case FieldType::EmailList:
            return list_of(text_schema(field, components, "email"), field);
        case FieldType::Object:
            return Json{{"type", "object"}};
        case FieldType::ObjectList:
        case FieldType::Snapshot:
            return list_of(Json{{"type", "object"}}, field);
        case FieldType::MinutesTable:
            // Two levels of free keys with whole numbers at the bottom, such as {"a": {"b": 30}}.
            return Json{{"type", "object"},
                        {"additionalProperties",
                         {{"type", "object"}, {"additionalProperties", {{"type", "integer"}}}}}};
        case FieldType::Record:
            // Record and RecordList fields must have `record` set, as it is dereferenced without a
            // test.
            return record_schema_ref(*field.record, components);
        case FieldType::RecordList:
            return list_of(record_schema_ref(*field.record, components), field);
        case FieldType::FileList:
            return list_of(Json{{"type", "string"}, {"format", "binary"}}, field);
    }
    return Json::object();
}

Json field_schema(const schemas::Field& field, Json& components) {
    Json schema = value_schema(field, components);
    // Null becomes an alternative beside the whole schema, which also works when that schema is
    // just a "$ref".
    if (field.nullable) schema = Json{{"anyOf", Json::array({schema, {{"type", "null"}}})}};
    if (field.presence == schemas::Presence::Defaulted && !field.required_by_rule)
        schema["default"] = field.default_value;
    return schema;
}

// Must agree with the default in field_schema: a field required by rule is listed as required and
// so gets no default, even when its presence is Defaulted.
bool described_required(const schemas::Field& field) {
    return field.presence == schemas::Presence::Required || field.required_by_rule;
}

}  // namespace

Json record_schema_ref(const schemas::RecordSpec& spec, Json& components) {
    Json ref{{"$ref", "#/components/schemas/" + spec.name}};
    if (components.contains(spec.name)) return ref;
    components[spec.name] = Json::object();  // a record that nests itself stops here
    Json properties = Json::object();
    Json required = Json::array();
    for (const schemas::Field& field : spec.fields) {
        properties[field.name] = field_schema(field, components);
        if (described_required(field)) required.push_back(field.name);
    }
    Json schema{{"title", spec.name}, {"type", "object"}, {"properties", std::move(properties)}};
    if (!required.empty()) schema["required"] = std::move(required);
    // Replaces the empty placeholder. References handed out meanwhile stay right, as they hold
    // only the name.
    components[spec.name] = std::move(schema);
    return ref;
}

}  // namespace teskar::api::docs
