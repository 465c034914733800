/*
 * Reads dotenv text in one forward pass, with a single position that every helper moves on. The
 * main loop handles one entry at a time: spaces, optional "export ", key, "=", then a value that
 * also consumes the rest of its line. Entries keep file order and duplicates, so the caller
 * decides which of two equal keys counts.
 */
#include "app/config/dotenv.hpp"

#include <fstream>
#include <sstream>

#include "app/text.hpp"

namespace teskar::api {
namespace {

class DotenvParser {
  public:
    explicit DotenvParser(std::string_view text) : text_(text) {}

    DotenvEntries parse() {
        DotenvEntries entries;
        while (pos_ < text_.size()) {
            skip_spaces();
            if (at('#') || at('\n') || at('\r')) {
                skip_line();
                continue;
            }
            if (text_.substr(pos_).starts_with("export ")) pos_ += 7;
            std::string key = read_key();
            skip_spaces();
            // A line without a key or "=" is dropped whole, and reading goes on with the next
            // line.
            if (key.empty() || !at('=')) {
                skip_line();
                continue;
            }
            ++pos_;
            skip_spaces();
            entries.emplace_back(std::move(key), read_value());
        }
        return entries;
    }

  private:
    bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

    void skip_spaces() {
        while (at(' ') || at('\t')) ++pos_;
    }

    void skip_line() {
        const auto end = text_.find('\n', pos_);
        pos_ = end == std::string_view::npos ? text_.size() : end + 1;
    }

    std::string read_key() {
        const auto start = pos_;
        // Stopping at a newline keeps a line without "=" from swallowing the one after it.
        while (pos_ < text_.size() && text_[pos_] != '=' && text_[pos_] != '\n' &&
               text_[pos_] != ' ' && text_[pos_] != '\t')
            ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

    std::string read_value() {
        if (at('\'') || at('"')) {
            const char quote = text_[pos_++];
            std::string value;
            // A newline does not end a quoted value. Without a closing quote the value runs to the
            // end of the text.
            while (pos_ < text_.size() && text_[pos_] != quote) {
                char c = text_[pos_++];
                if (c == '\\' && pos_ < text_.size()) {
                    const char next = text_[pos_];
                    // Double quotes turn \n, \t and \r into control characters and drop the
                    // backslash before anything else. Single quotes resolve only \' and \\, so
                    // '\n' there stays two characters.
                    if (quote == '"') {
                        ++pos_;
                        c = next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
                    } else if (next == '\'' || next == '\\') {
                        ++pos_;
                        c = next;
                    }
                }
                value += c;
            }
            // Whatever follows the closing quote on that line, such as a comment, is ignored.
            skip_line();
            return value;
        }
        const auto end = text_.find('\n', pos_);
        std::string_view rest =
            text_.substr(pos_, end == std::string_view::npos ? std::string_view::npos : end - pos_);
        for (std::size_t i = 0; i < rest.size(); ++i) {
            // A "#" starts a comment only after a space or tab: "a#b # note" gives "a#b".
            if (rest[i] == '#' && i > 0 && (rest[i - 1] == ' ' || rest[i - 1] == '\t')) {
                rest = rest.substr(0, i);
                break;
            }
        }
        skip_line();
        return trim(rest);
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

DotenvEntries parse_dotenv(std::string_view text) { return DotenvParser(text).parse(); }

DotenvEntries read_dotenv_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    std::ostringstream content;
    content << file.rdbuf();
    // The parser only views this temporary string, which lives until the call returns; the entries
    // own their text.
    return parse_dotenv(content.str());
}

}  // namespace teskar::api
