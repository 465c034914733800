#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/documents/picture.hpp"

// Word documents (WordprocessingML) from the default template of docx_template.hpp.
// Texts go in as they stand: a line feed ("\n", "\r\n" or "\r") is a line break, a tab
// a tab, bytes that are not UTF-8 show as U+FFFD and characters XML cannot hold are
// dropped.
namespace teskar::api::docx {

class DocxWriter {
  public:
    DocxWriter();
    ~DocxWriter();
    DocxWriter(const DocxWriter&) = delete;
    DocxWriter& operator=(const DocxWriter&) = delete;

    // A paragraph in the style "Title", centred.
    void title(std::string_view text);
    // A paragraph in the style "heading 1" or "heading 2" (`level` 1 or 2).
    void heading(std::string_view text, int level);
    void paragraph(std::string_view text);
    // A "Table Grid" table, one paragraph per cell, the columns sharing the text width
    // equally (the first row sets the column count).
    void table(const std::vector<std::vector<std::string>>& rows);
    // An inline picture in a paragraph of its own, `width_inches` wide, its height in
    // proportion. A JPEG picture goes in as its encoded file, any other as a PNG.
    void picture(const documents::Picture& picture, double width_inches);

    // The finished .docx file; the writer is spent afterwards. Throws std::runtime_error.
    std::string finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace teskar::api::docx
