#include "app/docs/record_schema.hpp"

#include "app/schemas/field.hpp"

namespace teskar::api::docs {
namespace {

using schemas::FieldType;

Json text_schema(const schemas::Field& field, const char* format = nullptr) {
    Json schema{{"type", "string"}};
    if (format) schema["format"] = format;
    if (field.min_length) schema["minLength"] = *field.min_length;
    if (field.max_length) schema["maxLength"] = *field.max_length;
    if (!field.pattern.empty()) schema["pattern"] = field.pattern;
    return schema;
}

Json number_schema(const schemas::Field& field, const char* type) {
    Json schema{{"type", type}};
    if (field.minimum) schema["minimum"] = *field.minimum;
    if (field.maximum) schema["maximum"] = *field.maximum;
    return schema;
}

Json list_of(Json items, const schemas::Field& field) {
    Json schema{{"type", "array"}, {"items", std::move(items)}};
    if (field.min_items) schema["minItems"] = *field.min_items;
    return schema;
}

Json value_schema(const schemas::Field& field, Json& components) {
    switch (field.type) {
        case FieldType::Text:
            return text_schema(field);
        case FieldType::Email:
            return text_schema(field, "email");
        case FieldType::Integer:
            return number_schema(field, "integer");
        case FieldType::Number:
            return number_schema(field, "number");
        case FieldType::Boolean:
            return Json{{"type", "boolean"}};
        case FieldType::DateTime:
            return text_schema(field, "date-time");
        case FieldType::DueDate:
            return text_schema(field);
        case FieldType::Date:
            return text_schema(field, "date");
        case FieldType::TextList:
            return list_of(text_schema(field), field);
        case FieldType::EmailList:
            return list_of(text_schema(field, "email"), field);
        case FieldType::Object:
            return Json{{"type", "object"}};
        case FieldType::ObjectList:
        case FieldType::Snapshot:
            return list_of(Json{{"type", "object"}}, field);
        case FieldType::MinutesTable:
            return Json{{"type", "object"},
                        {"additionalProperties",
                         {{"type", "object"}, {"additionalProperties", {{"type", "integer"}}}}}};
        case FieldType::Record:
            return record_schema_ref(*field.record, components);
        case FieldType::RecordList:
            return list_of(record_schema_ref(*field.record, components), field);
    }
    return Json::object();
}

Json field_schema(const schemas::Field& field, Json& components) {
    Json schema = value_schema(field, components);
    if (field.nullable) schema = Json{{"anyOf", Json::array({schema, {{"type", "null"}}})}};
    if (field.presence == schemas::Presence::Defaulted) schema["default"] = field.default_value;
    return schema;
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
        if (field.presence == schemas::Presence::Required) required.push_back(field.name);
    }
    Json schema{{"title", spec.name}, {"type", "object"}, {"properties", std::move(properties)}};
    if (!required.empty()) schema["required"] = std::move(required);
    components[spec.name] = std::move(schema);
    return ref;
}

}  // namespace teskar::api::docs
