/*
 * Reads JSON text into a document with a limit on how many values it may hold, and separately
 * scans raw text for nesting that is too deep. read_bounded_json hands the text to nlohmann's
 * event parser, which calls BoundedBuilder for values, keys and brackets, and the builder fills
 * the caller's root directly. json_too_deep_at looks at the bytes alone and builds nothing, so it
 * can run before the parse, which does not check depth itself.
 */
#include "app/json.hpp"

#include <vector>

namespace teskar::api {
namespace {

// Builds the document from the parser's events as nlohmann's own builder does, counting
// the values as they come.
class BoundedBuilder {
  public:
    explicit BoundedBuilder(Json& root) : root_(root) {}

    bool null() { return add(nullptr); }
    bool boolean(bool value) { return add(value); }
    bool number_integer(Json::number_integer_t value) { return add(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return add(value); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return add(value); }
    bool string(Json::string_t& value) { return add(std::move(value)); }
    bool binary(Json::binary_t& value) { return add(std::move(value)); }
    bool start_object(std::size_t) {
        open_.push_back(place(Json::value_t::object));
        return true;
    }
    bool key(Json::string_t& name) {
        // A repeated name finds the member already there: in {"a":1,"a":2} the 2 replaces the 1,
        // though both are counted.
        member_ = &(*open_.back())[name];
        return true;
    }
    bool end_object() {
        open_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        open_.push_back(place(Json::value_t::array));
        return true;
    }
    bool end_array() {
        open_.pop_back();
        return true;
    }
    // The parser's own exception, as Json::parse throws it.
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error) {
        throw error;
    }

  private:
    template <class Value>
    bool add(Value&& value) {
        place(std::forward<Value>(value));
        return true;
    }
    // The pointers in open_ stay valid because a container gains no element while a child of it is
    // open; growth that could move its elements comes after the child is popped.
    template <class Value>
    Json* place(Value&& value) {
        // Counting comes before storing, so the value that passes the limit is not added.
        if (++values_ > kMaxJsonValues) throw JsonTooManyValues();
        if (open_.empty()) {
            root_ = Json(std::forward<Value>(value));
            return &root_;
        }
        if (open_.back()->is_array()) {
            open_.back()->emplace_back(std::forward<Value>(value));
            return &open_.back()->back();
        }
        *member_ = Json(std::forward<Value>(value));
        return member_;
    }

    Json& root_;
    std::vector<Json*> open_;  // the arrays and objects not closed yet
    Json* member_ = nullptr;   // the member of the innermost object named last
    std::size_t values_ = 0;
};

}  // namespace

Json read_bounded_json(std::string_view text) {
    Json root;
    BoundedBuilder builder(root);
    Json::sax_parse(text, &builder);
    return root;
}

std::optional<std::size_t> json_too_deep_at(std::string_view text) {
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                // In "\"[" the escaped quote does not end the string, so the bracket stays text.
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // For 65 '[' in a row the result is 64, the offset of the last one.
            if (++depth > kMaxJsonDepth) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A closer without an opener is ignored, which keeps the unsigned depth from wrapping
            // below zero.
            --depth;
        }
    }
    return std::nullopt;
}

}  // namespace teskar::api
