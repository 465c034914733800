#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/json.hpp"

namespace teskar::api {

// Appends JSON text to one string, byte for byte as Json::dump (compact, UTF-8 kept,
// bad UTF-8 replaced by U+FFFD) writes the same values, so answers can be written
// straight from their sources without building a Json first.
class JsonWriter {
  public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    // Containers and keys: commas are placed by the writer.
    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }
    void key(std::string_view name);

    void string(std::string_view text);
    void integer(std::int64_t number);
    // Shortest round-trip form, always with a fraction or exponent ("1.0"); NaN and
    // infinities as null.
    void number(double value);
    void boolean(bool flag);
    void null();
    // Any value, through Json::dump.
    void value(const Json& value);
    // The text written to, for one value that another writer appends whole: the
    // separator before it is placed first.
    std::string& value_text() {
        separate();
        return out_;
    }

  private:
    void open(char bracket);
    void close(char bracket);
    void separate();

    std::string& out_;
    bool first_ = true;  // nothing written yet in the open container
    bool after_key_ = false;
};

// `text` as a JSON string (with its quotes) appended to `out`.
void append_json_string(std::string& out, std::string_view text);
// True when `text` is a JSON array of strings in the very bytes Json::dump writes for it
// (no blanks, the library's escapes, UTF-8): a stored list that an answer can copy
// instead of reading and writing it again.
bool is_dumped_string_list(std::string_view text);
// `value` as Json::dump writes a floating-point number.
void append_json_number(std::string& out, double value);

}  // namespace teskar::api
