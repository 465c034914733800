/*
 * Reads CSV text into a column index and a list of records. The CsvTable constructor drives a
 * Parser over the text: the first record fills the index, the others are stored, and `cell` later
 * joins the two by position. The Parser's methods share one position and one line number, which
 * end_of_line advances together so that records and errors can name their line.
 */
#include "app/importer/csv_reader.hpp"

#include "app/importer/import_error.hpp"

namespace teskar::api::importer {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

class Parser {
  public:
    Parser(std::string_view text, const std::string& file) : text_(text), file_(file) {}

    // The next record, or nothing at the end of the text. Blank lines are passed over.
    std::optional<CsvTable::Record> next() {
        while (pos_ < text_.size()) {
            // The line is noted before the cells are read, since a quoted cell can move line_ on.
            CsvTable::Record record{line_, {}};
            if (end_of_line()) continue;  // a blank line
            read_cells(record.cells);
            return record;
        }
        return std::nullopt;
    }

  private:
    // Consumes one line break (CRLF, LF or CR) if one is next.
    bool end_of_line() {
        if (pos_ >= text_.size()) return false;
        if (text_[pos_] == '\r') {
            ++pos_;
            if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
        } else if (text_[pos_] == '\n') {
            ++pos_;
        } else {
            return false;
        }
        ++line_;
        return true;
    }

    void read_cells(std::vector<std::string>& cells) {
        while (true) {
            // A comma always leads to another cell, even at the end of the text: `a,` gives "a"
            // and an empty cell.
            cells.push_back(read_cell());
            if (pos_ < text_.size() && text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            end_of_line();
            return;
        }
    }

    // One cell; a quoted part is followed by any text up to the next comma or line end,
    // taken as it is.
    std::string read_cell() {
        std::string cell;
        // A quote opens a quoted part only as the first character of a cell; in `ab"c` it is plain
        // text.
        if (pos_ < text_.size() && text_[pos_] == '"') read_quoted(cell);
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == ',' || c == '\r' || c == '\n') break;
            cell += c;
            ++pos_;
        }
        return cell;
    }

    void read_quoted(std::string& cell) {
        const std::size_t opened_at = line_;
        ++pos_;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '"') {
                // A doubled quote stands for one: `"a""b"` becomes `a"b`, and the last quote ends
                // the part.
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
                    cell += '"';
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                return;
            }
            if (c == '\r' || c == '\n') {
                // end_of_line counts the break, and its bytes are then copied unchanged, so CRLF
                // inside a cell stays CRLF.
                const std::size_t start = pos_;
                end_of_line();
                cell.append(text_.substr(start, pos_ - start));
                continue;
            }
            cell += c;
            ++pos_;
        }
        throw ImportError(file_ + " line " + std::to_string(opened_at) +
                          ": a quoted cell is not closed before the end of the file");
    }

    std::string_view text_;
    // Only a reference, so the string must outlive the parser.
    const std::string& file_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
};

}  // namespace

CsvTable::CsvTable(std::string_view text, std::string file) : file_(std::move(file)) {
    // Left in place, the mark would become part of the first column's name.
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    Parser parser(text, file_);
    const auto header = parser.next();
    if (!header) return;
    for (std::size_t i = 0; i < header->cells.size(); ++i) columns_[header->cells[i]] = i;
    while (auto record = parser.next()) records_.push_back(std::move(*record));
}

bool CsvTable::has_column(std::string_view name) const { return columns_.contains(name); }

std::optional<std::string_view> CsvTable::cell(const Record& record, std::string_view name) const {
    const auto found = columns_.find(name);
    if (found == columns_.end()) return std::nullopt;
    // With the header `a,b,c` and the record `1,2`, column c has position 2 but only 2 cells
    // exist, so it reads as empty.
    if (found->second >= record.cells.size()) return std::string_view{};
    // The view points into `record` and must not outlive its cells.
    return std::string_view(record.cells[found->second]);
}

}  // namespace teskar::api::importer
