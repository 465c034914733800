#pragma once

#include <string>
#include <string_view>

// The CSV form of every export: comma-separated, CR LF after every row, a field in
// double quotes only when it holds a comma, a double quote, CR or LF (inner quotes
// doubled); texts otherwise as they stand, but that a text a spreadsheet would read as a
// formula (first character "=", "+", "-", "@", tab or CR) gets a leading apostrophe.
namespace teskar::api::csv {

// `text` as one CSV field.
std::string field(std::string_view text);

class CsvWriter {
  public:
    // With `byte_order_mark`, the text begins with EF BB BF.
    explicit CsvWriter(bool byte_order_mark);

    // One row of any range of texts (std::string or std::string_view items).
    template <class Fields>
    void row(const Fields& fields) {
        bool first = true;
        for (const auto& value : fields) {
            if (!first) text_ += ',';
            text_ += field(value);
            first = false;
        }
        text_ += "\r\n";
    }

    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

}  // namespace teskar::api::csv
