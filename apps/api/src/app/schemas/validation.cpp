/*
 * Turns a request body into a `Record` that fits a `RecordSpec`, or throws one `DomainError`
 * carrying a list of errors. `validate` first refuses text that is blank, too deep, too large or
 * not JSON, then passes the parsed value to `validate_json`. There a `Checker` walks the spec's
 * fields, descends into lists and nested records, and gathers errors with their locations. A
 * `Record` is built only if that list stayed empty, and its typed readers rely on this when they
 * convert values without checking them again.
 */
#include "app/schemas/validation.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "app/errors.hpp"
#include "app/schemas/email_syntax.hpp"
#include "app/text.hpp"

namespace teskar::api::schemas {
namespace {

// Bounds and sizes as the messages show them: whole values without a fraction.
Json number_json(double value) {
    // Below 1e15 a whole double fits a 64-bit integer exactly, so 90.0 is sent as 90, while 0.5
    // stays a double.
    if (std::trunc(value) == value && std::fabs(value) < 1e15)
        return static_cast<std::int64_t>(value);
    return value;
}

// Follows the same rule as `number_json`, so the number in a message and the one in its `ctx`
// agree.
std::string number_text(double value) {
    if (std::trunc(value) == value && std::fabs(value) < 1e15)
        return std::to_string(static_cast<std::int64_t>(value));
    char buffer[32];
    // `to_chars` gives the shortest text that reads back as the same double, which fits in 32
    // characters. It writes no closing zero, so the string is built from the end pointer.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// 1 gives "1 item"; 0 and 2 give "0 items" and "2 items".
std::string plural(std::size_t count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// Works on a copy because sibling fields and items extend the same parent: `["body"]` becomes
// `["body", "name"]` for one field and `["body", "email"]` for the next.
Json with(const Json& loc, const Json& step) {
    Json extended = loc;
    extended.push_back(step);
    return extended;
}

// Errors one refusal lists at most: a list of 100,000 wrong items is refused by its first.
constexpr std::size_t kMaxErrors = 100;
// An error echoes the value it refuses as it is while its JSON text is at most this long.
constexpr std::size_t kMaxEchoedBytes = 300;
// Characters kept of a longer value, which is echoed as a text cut short.
constexpr std::size_t kEchoedCharacters = 200;

// `input` as an error echoes it: a short value as it is; a longer one (a whole body whose
// field is missing, a huge list) as the start of its text (of a text value, the text
// itself) with a note of how much was left out.
std::string written(const Json& value) {
    // With `replace`, bytes that are not UTF-8 become replacement characters; the default handler
    // would throw while an error is being reported.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json echoed_input(const Json& input) {
    // The plain size is tested first, so a huge text is not dumped just to be measured. The dump
    // then catches escapes: 250 newlines pass the first test with 252 bytes but take 502 as JSON.
    if (input.is_string()) {
        const auto& text = input.get_ref<const std::string&>();
        // Its JSON text is the text, its quotes and its escapes.
        if (text.size() + 2 > kMaxEchoedBytes || written(input).size() > kMaxEchoedBytes)
            return excerpt(text, kEchoedCharacters);
        return input;
    }
    // Numbers, booleans and null have short texts, so only arrays and objects need measuring.
    if (!input.is_structured()) return input;
    std::string text = written(input);
    if (text.size() <= kMaxEchoedBytes) return input;
    return excerpt(text, kEchoedCharacters);
}

// Holds the errors of one body, so each validation needs a fresh one. A check returns the value to
// keep, or nothing after going through `fail`; callers carry on with the next field or item, so
// one refusal can list several mistakes.
class Checker {
  public:
    // The checked value of `field` (numbers normalised to the field's type), or nothing
    // after adding the reasons to the error list.
    std::optional<Json> check(const Field& field, const Json& value, const Json& loc) {
        // Comes before the type switch, so a nullable field takes null whatever its bounds. For a
        // field that is not nullable, null goes on to the type check and is refused there as a
        // wrong type.
        if (value.is_null() && field.nullable) return value;
        switch (field.type) {
            case FieldType::Text:
                return check_text(field, value, loc);
            case FieldType::Email:
                return check_email(field, value, loc);
            case FieldType::Integer:
                return check_integer(field, value, loc);
            case FieldType::Number:
                return check_number(field, value, loc);
            case FieldType::Boolean:
                // Nothing is converted: 0, 1 and "true" are refused.
                if (value.is_boolean()) return value;
                return fail("bool_type", loc, "Input should be a valid boolean", value);
            case FieldType::DateTime:
            case FieldType::DueDate:
                return check_datetime(value, loc);
            case FieldType::Date:
                return check_date(value, loc);
            case FieldType::TextList:
                // Items are checked against the list's own field, so its length bounds and pattern
                // apply to each text, while `min_items` and `max_items` count the list.
                return check_list(field, value, loc, &Checker::check_text);
            case FieldType::EmailList:
                return check_list(field, value, loc, &Checker::check_email);
            case FieldType::Object:
                return check_object(value, loc);
            case FieldType::ObjectList:
            case FieldType::Snapshot:
                return check_list(field, value, loc, &Checker::check_item_object);
            case FieldType::MinutesTable:
                return check_minutes_table(value, loc);
            case FieldType::Record:
                return check_record(*field.record, value, loc);
            case FieldType::RecordList:
                return check_list(field, value, loc, &Checker::check_item_record);
            case FieldType::FileList:
                // A file field in a JSON spec is a mistake in the program, not in the request,
                // hence no refusal.
                throw std::logic_error(field.name + ": files come in a multipart body");
        }
        throw std::logic_error("unknown field type");
    }

    // The values of `spec` read from `object`, and the names the object sent.
    std::pair<Json, std::vector<std::string>> fields(const RecordSpec& spec, const Json& object,
                                                     const Json& loc) {
        // The walk follows the spec, not the object, so a name the spec does not declare is
        // dropped without an error. An optional field left out appears in neither result.
        Json values = Json::object();
        std::vector<std::string> sent;
        for (const Field& field : spec.fields) {
            const auto found = object.find(field.name);
            if (found == object.end()) {
                // A default is stored unchecked, so the spec must declare one that fits the field.
                // Its name does not enter `sent`: a site created without a radius has the value
                // 500, yet `has` answers false for it.
                if (field.presence == Presence::Defaulted)
                    values[field.name] = field.default_value;
                else if (field.presence == Presence::Required)
                    fail("missing", with(loc, field.name), "Field required", object);
                continue;
            }
            // Recorded for a null as well, which lets a patch tell "set to null" from "not
            // mentioned".
            sent.push_back(field.name);
            if (auto checked = check(field, *found, with(loc, field.name)))
                values[field.name] = std::move(*checked);
        }
        return {std::move(values), std::move(sent)};
    }

    // Returns `nullopt` so that a check can report and leave in one statement. A null `ctx` leaves
    // that key out of the error.
    std::nullopt_t fail(const char* type, const Json& loc, std::string msg, const Json& input,
                        Json ctx = nullptr) {
        // At the cap further errors are dropped, but the list is not empty, so the body is still
        // refused.
        if (errors.size() == kMaxErrors) return std::nullopt;
        Json error{
            {"type", type}, {"loc", loc}, {"msg", std::move(msg)}, {"input", echoed_input(input)}};
        if (!ctx.is_null()) error["ctx"] = std::move(ctx);
        errors.push_back(std::move(error));
        return std::nullopt;
    }

    // Open to the entry points, which test it for emptiness and move it into the refusal.
    Json errors = Json::array();

  private:
    using ItemCheck = std::optional<Json> (Checker::*)(const Field&, const Json&, const Json&);

    std::optional<Json> check_text(const Field& field, const Json& value, const Json& loc) {
        // Must precede `get_ref`, which throws on a value of another type.
        if (!value.is_string())
            return fail("string_type", loc, "Input should be a valid string", value);
        const auto& text = value.get_ref<const std::string&>();
        // Length bounds count characters, not bytes (the JSON and form parsers have
        // already checked UTF-8).
        const std::size_t count = utf8_length(text);
        // One error per field: the first rule it breaks.
        if (field.min_length && count < *field.min_length)
            return fail("string_too_short", loc,
                        "String should have at least " + plural(*field.min_length, "character"),
                        value, {{"min_length", *field.min_length}});
        // Both bounds are inclusive: with a maximum of 160, a name of 160 characters passes and
        // one of 161 fails.
        if (field.max_length && count > *field.max_length)
            return fail("string_too_long", loc,
                        "String should have at most " + plural(*field.max_length, "character"),
                        value, {{"max_length", *field.max_length}});
        // `regex_match` needs the whole text to fit, even without anchors in the pattern. Running
        // it after the length rules keeps texts over the maximum away from the regex engine.
        if (field.compiled_pattern && !std::regex_match(text, *field.compiled_pattern))
            return fail("string_pattern_mismatch", loc,
                        "String should match pattern '" + field.pattern + "'", value,
                        {{"pattern", field.pattern}});
        return value;
    }

    std::optional<Json> check_email(const Field& field, const Json& value, const Json& loc) {
        if (!value.is_string())
            return fail("string_type", loc, "Input should be a valid string", value);
        // Syntax is judged before `check_text` applies the length and pattern rules, so a
        // malformed address gets the address message even if it is also too long.
        if (auto reason = email_syntax_error(value.get_ref<const std::string&>()))
            return fail("value_error", loc, "value is not a valid email address: " + *reason, value,
                        {{"reason", *reason}});
        return check_text(field, value, loc);
    }

    std::optional<Json> check_integer(const Field& field, const Json& value, const Json& loc) {
        constexpr double kLimit = 9.2e18;  // inside the signed 64-bit range
        // An unsigned value also counts as `is_number_integer`, and reading 9223372036854775808 as
        // signed would wrap to a negative number. It therefore has to be refused before the branch
        // below.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return fail("int_parsing_size", loc,
                        "Unable to parse input string as an integer, exceeded maximum size", value);
        Json whole;
        if (value.is_number_integer()) {
            whole = value.get<std::int64_t>();
        } else if (value.is_number_float()) {
            const double d = value.get<double>();
            // 5.0 is accepted and kept as the integer 5; 5.5 is refused.
            if (std::trunc(d) != d)
                return fail("int_from_float", loc,
                            "Input should be a valid integer, got a number with a fractional part",
                            value);
            // Tested before the cast, since casting a double outside the 64-bit range is undefined
            // behaviour.
            if (std::fabs(d) > kLimit)
                return fail("int_parsing_size", loc,
                            "Unable to parse input string as an integer, exceeded maximum size",
                            value);
            whole = static_cast<std::int64_t>(d);
        } else {
            return fail("int_type", loc, "Input should be a valid integer", value);
        }
        // `within_bounds` has already reported a broken bound, so no second error is added here.
        if (!within_bounds(field, static_cast<double>(whole.get<std::int64_t>()), value, loc))
            return std::nullopt;
        return whole;
    }

    std::optional<Json> check_number(const Field& field, const Json& value, const Json& loc) {
        if (!value.is_number())
            return fail("float_type", loc, "Input should be a valid number", value);
        const double d = value.get<double>();
        if (!within_bounds(field, d, value, loc)) return std::nullopt;
        // Stores a double even for an integer in the body, so 59 is kept as 59.0.
        return Json(d);
    }

    // Bounds are inclusive and an unset one is skipped. With a range of -90 to 90, 90 passes,
    // while 90.5 adds "less than or equal to 90" with `le` 90 and returns false.
    bool within_bounds(const Field& field, double d, const Json& value, const Json& loc) {
        if (field.minimum && d < *field.minimum) {
            fail("greater_than_equal", loc,
                 "Input should be greater than or equal to " + number_text(*field.minimum), value,
                 {{"ge", number_json(*field.minimum)}});
            return false;
        }
        if (field.maximum && d > *field.maximum) {
            fail("less_than_equal", loc,
                 "Input should be less than or equal to " + number_text(*field.maximum), value,
                 {{"le", number_json(*field.maximum)}});
            return false;
        }
        return true;
    }

    std::optional<Json> check_datetime(const Json& value, const Json& loc) {
        if (!value.is_string())
            return fail("datetime_type", loc, "Input should be a valid datetime", value);
        const auto& text = value.get_ref<const std::string&>();
        // Parsing here only decides acceptance: the text is kept as it was sent, and
        // `Record::datetime` parses it again when read.
        if (!parse_storable_datetime(text))
            return fail("datetime_parsing", loc, "Input should be a valid datetime", value,
                        datetime_refusal_context(text));
        return value;
    }

    // The length test refuses a date followed by a time, even one that parses. In that case
    // `datetime_refusal_context` returns null and the error has no `ctx`.
    std::optional<Json> check_date(const Json& value, const Json& loc) {
        if (!value.is_string())
            return fail("date_type", loc, "Input should be a valid date", value);
        const auto& text = value.get_ref<const std::string&>();
        // parse_datetime reads a ten-character text only as YYYY-MM-DD.
        if (text.size() != 10 || !parse_storable_datetime(text))
            return fail("date_parsing", loc,
                        "Input should be a valid date in the format YYYY-MM-DD", value,
                        datetime_refusal_context(text));
        return value;
    }

    // Looks at the outer type only; keys and values inside pass through unchecked.
    std::optional<Json> check_object(const Json& value, const Json& loc) {
        if (!value.is_object())
            return fail("dict_type", loc, "Input should be a valid dictionary", value);
        return value;
    }

    // Gives `check_object` the signature of `ItemCheck`, so `check_list` can call it; the field is
    // not needed.
    std::optional<Json> check_item_object(const Field&, const Json& value, const Json& loc) {
        return check_object(value, loc);
    }

    std::optional<Json> check_item_record(const Field& field, const Json& value, const Json& loc) {
        return check_record(*field.record, value, loc);
    }

    // `item` is called directly, not through `check`, so `nullable` covers the list itself and a
    // null item is refused. A list of the wrong size is refused at once, without walking its
    // items.
    std::optional<Json> check_list(const Field& field, const Json& value, const Json& loc,
                                   ItemCheck item) {
        if (!value.is_array()) return fail("list_type", loc, "Input should be a valid list", value);
        if (field.min_items && value.size() < *field.min_items)
            return fail("too_short", loc,
                        "List should have at least " + plural(*field.min_items, "item") +
                            " after validation, not " + std::to_string(value.size()),
                        value,
                        {{"field_type", "List"},
                         {"min_length", *field.min_items},
                         {"actual_length", value.size()}});
        if (field.max_items && value.size() > *field.max_items)
            return fail("too_long", loc,
                        "List should have at most " + plural(*field.max_items, "item") +
                            " after validation, not " + std::to_string(value.size()),
                        value,
                        {{"field_type", "List"},
                         {"max_length", *field.max_items},
                         {"actual_length", value.size()}});
        // Built anew because a check may normalise a value. A bad item does not stop the loop, so
        // later ones are reported too, each under its index, as in `["body", "tags", 2]`.
        Json items = Json::array();
        bool good = true;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (auto checked = (this->*item)(field, value[i], with(loc, i)))
                items.push_back(std::move(*checked));
            else
                good = false;
        }
        if (!good) return std::nullopt;
        return items;
    }

    // Expects an object of objects with whole numbers inside, such as `{"a": {"b": 30}}`. An error
    // inside is located by both keys, and 30.0 is kept as 30.
    std::optional<Json> check_minutes_table(const Json& value, const Json& loc) {
        static const Field minutes = schemas::integer("minutes");
        if (!check_object(value, loc)) return std::nullopt;
        Json table = Json::object();
        bool good = true;
        for (const auto& [word, stages] : value.items()) {
            const Json word_loc = with(loc, word);
            if (!check_object(stages, word_loc)) {
                good = false;
                continue;
            }
            for (const auto& [stage, amount] : stages.items()) {
                if (auto checked = check_integer(minutes, amount, with(word_loc, stage)))
                    table[word][stage] = std::move(*checked);
                else
                    good = false;
            }
            // An empty inner object never enters the loop above, so without this line its key
            // would vanish from the result.
            if (stages.empty()) table[word] = Json::object();
        }
        if (!good) return std::nullopt;
        return table;
    }

    std::optional<Json> check_record(const RecordSpec& spec, const Json& value, const Json& loc) {
        if (!value.is_object())
            return fail("model_type", loc,
                        "Input should be a valid dictionary or instance of " + spec.name, value);
        // Earlier fields may already have left errors, so the count is compared instead of testing
        // for an empty list. Once the cap is reached the count stands still and values are
        // returned, but the body is refused at the end anyway.
        const std::size_t before = errors.size();
        // Only the values are kept: which names a nested record sent is not passed on.
        auto [values, sent] = fields(spec, value, loc);
        if (errors.size() != before) return std::nullopt;
        return values;
    }
};

// `[[noreturn]]` tells the compiler that the code after a call is not reached, so callers need no
// return of their own.
[[noreturn]] void refuse(Json errors) { throw DomainError(Refusal::Invalid, std::move(errors)); }

// The parser's message without its "[json.exception...]" tag.
std::string parse_message(const std::exception& error) {
    std::string message = error.what();
    if (const auto tag_end = message.find("] ");
        message.starts_with("[json") && tag_end != std::string::npos)
        message.erase(0, tag_end + 2);
    return message;
}

}  // namespace

Json datetime_refusal_context(std::string_view text) {
    // Gives a reason only for a text that parses but cannot be stored. For the rest, null makes
    // `fail` leave `ctx` out.
    if (!parse_datetime(text) || parse_storable_datetime(text)) return nullptr;
    return {{"error", "year must be from 1 to 9999"}};
}

// Keeps a pointer to the spec, not a copy, so the spec must outlive the record; the specs defined
// at namespace scope do.
Record::Record(const RecordSpec& spec, Json values, std::vector<std::string> sent)
    : spec_(&spec), values_(std::move(values)), sent_(std::move(sent)) {}

// Tells whether the body named the field: true for a sent null, false for a value that came from a
// default.
bool Record::has(std::string_view name) const {
    spec_->field(name);
    return std::find(sent_.begin(), sent_.end(), name) != sent_.end();
}

// True for a null that was sent or came from a default, false for a field without any entry. A
// patch that clears a latitude has both `has` and `is_null` true, while `find` returns nullptr.
bool Record::is_null(std::string_view name) const {
    spec_->field(name);
    const auto found = values_.find(name);
    return found != values_.end() && found->is_null();
}

// Absent and null both give nullptr. The pointer leads into this record's values, so it must not
// be used after the record is gone.
const Json* Record::find(std::string_view name) const {
    spec_->field(name);
    const auto found = values_.find(name);
    if (found == values_.end() || found->is_null()) return nullptr;
    return &*found;
}

// For fields the spec guarantees a value. Where a field may be absent or null, use `find` or an
// `optional_` reader, since this throws a `logic_error` instead of a refusal.
const Json& Record::require(std::string_view name) const {
    if (const Json* value = find(name)) return *value;
    throw std::logic_error(spec_->name + "." + std::string(name) + " has no value");
}

std::string Record::text(std::string_view name) const { return require(name).get<std::string>(); }

std::optional<std::string> Record::optional_text(std::string_view name) const {
    if (const Json* value = find(name)) return value->get<std::string>();
    return std::nullopt;
}

// `check_integer` has stored a signed 64-bit value, so nothing is cut off here, even if the body
// said 5.0.
std::int64_t Record::integer(std::string_view name) const {
    return require(name).get<std::int64_t>();
}

std::optional<std::int64_t> Record::optional_integer(std::string_view name) const {
    if (const Json* value = find(name)) return value->get<std::int64_t>();
    return std::nullopt;
}

double Record::number(std::string_view name) const { return require(name).get<double>(); }

std::optional<double> Record::optional_number(std::string_view name) const {
    if (const Json* value = find(name)) return value->get<double>();
    return std::nullopt;
}

bool Record::boolean(std::string_view name) const { return require(name).get<bool>(); }

std::optional<bool> Record::optional_boolean(std::string_view name) const {
    if (const Json* value = find(name)) return value->get<bool>();
    return std::nullopt;
}

DateTime Record::datetime(std::string_view name) const {
    // Dereferenced without a test, which relies on `check_datetime` or `check_date` having
    // accepted the text. A default skips those checks and must be a readable time itself.
    return *parse_datetime(require(name).get_ref<const std::string&>());
}

std::optional<DateTime> Record::optional_datetime(std::string_view name) const {
    if (const Json* value = find(name)) return parse_datetime(value->get_ref<const std::string&>());
    return std::nullopt;
}

// The text is read as a time and its microseconds since 1970 are floored to whole days. Days
// before 1970 count negative: -86,400,000,000 microseconds is day -1, 1969-12-31.
std::chrono::year_month_day Record::date(std::string_view name) const {
    const DateTime midnight = datetime(name);
    return std::chrono::year_month_day{
        std::chrono::floor<std::chrono::days>(std::chrono::sys_time<std::chrono::microseconds>{
            std::chrono::microseconds{midnight.micros}})};
}

// An empty list gives an empty vector; an absent or null one throws through `require`.
std::vector<std::string> Record::texts(std::string_view name) const {
    return require(name).get<std::vector<std::string>>();
}

const Json& Record::value(std::string_view name) const { return require(name); }

// Entry point for a body that is already parsed; the depth and size limits of `validate` are not
// applied here.
Record validate_json(const RecordSpec& spec, const Json& body) {
    Checker checker;
    if (!body.is_object()) {
        checker.fail("model_attributes_type", Json::array({"body"}),
                     "Input should be a valid dictionary or object to extract fields from", body);
        refuse(std::move(checker.errors));
    }
    auto [values, sent] = checker.fields(spec, body, Json::array({"body"}));
    // The only gate between checking and building the record, so it must stay ahead of the return.
    if (!checker.errors.empty()) refuse(std::move(checker.errors));
    return Record(spec, std::move(values), std::move(sent));
}

// The guards run from cheap to costly, and each refuses at once with a single error, because
// fields cannot be checked before the text is parsed.
Record validate(const RecordSpec& spec, std::string_view body) {
    Checker checker;
    // A blank body is reported as missing, not as broken JSON.
    if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        checker.fail("missing", Json::array({"body"}), "Field required", nullptr);
        refuse(std::move(checker.errors));
    }
    // Scans the raw text before parsing, so the parser never builds a value nested beyond the
    // limit.
    if (const auto too_deep = json_too_deep_at(body)) {
        checker.fail("json_invalid", Json::array({"body", *too_deep}), "JSON decode error",
                     Json::object(),
                     {{"error", "Arrays and objects nested deeper than " +
                                    std::to_string(kMaxJsonDepth) + " levels"}});
        refuse(std::move(checker.errors));
    }
    // Declared outside the `try` because it is used after it; each handler ends in `refuse`, so
    // the last line is reached only with a parsed body.
    Json parsed;
    try {
        parsed = read_bounded_json(body);
    } catch (const JsonTooManyValues&) {
        checker.fail("json_invalid", Json::array({"body"}), "JSON decode error", Json::object(),
                     {{"error", "More than " + std::to_string(kMaxJsonValues) +
                                    " values, arrays and objects"}});
        refuse(std::move(checker.errors));
    } catch (const Json::parse_error& error) {
        // The parser counts bytes from 1 and the error's location from 0, so byte 5 becomes 4.
        // Byte 0 stays 0, as subtracting from it would wrap to a huge number.
        const std::size_t position = error.byte > 0 ? error.byte - 1 : 0;
        checker.fail("json_invalid", Json::array({"body", position}), "JSON decode error",
                     Json::object(), {{"error", excerpt(parse_message(error))}});
        refuse(std::move(checker.errors));
    } catch (const Json::exception& error) {
        // A number beyond the range of a double ("1e999", thousands of digits).
        checker.fail("json_invalid", Json::array({"body"}), "JSON decode error", Json::object(),
                     {{"error", excerpt(parse_message(error))}});
        refuse(std::move(checker.errors));
    }
    return validate_json(spec, parsed);
}

}  // namespace teskar::api::schemas
