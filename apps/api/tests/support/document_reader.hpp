#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

// Reading finished documents back the way people's tools do: PDFs with poppler-utils, mupdf
// and qpdf, Word files with LibreOffice and as ZIP archives.
namespace teskar::test {

struct PdfImage {
    int page = 0;
    int width = 0;  // pixels
    int height = 0;
    std::string encoding;  // "jpeg", "image" (Flate), ...
    double x_ppi = 0;      // pixels per inch as drawn
    double y_ppi = 0;
};

// Grey pixels, row by row from the top: 0 black to 255 white.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;

    unsigned char at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

struct PdfWord {
    int page = 0;                                       // from 1
    double x_min = 0, y_min = 0, x_max = 0, y_max = 0;  // points, origin top left
    std::string text;
};

// One character as mutool places it: its text and the left end of its glyph's advance,
// points from the left of the page.
struct DrawnCharacter {
    std::string text;
    double x = 0;
};

// A line as mutool reads it, its characters in the order the page draws them.
struct DrawnLine {
    int page = 0;  // from 1
    std::vector<DrawnCharacter> characters;
};

// A PDF in a temporary file.
class PdfFile {
  public:
    explicit PdfFile(const std::string& bytes);

    int pages() const;
    // pdfinfo's "Key: value" lines.
    std::map<std::string, std::string> info() const;
    // pdftotext of one page (from 1) or of all pages.
    std::string page_text(int page) const;
    std::string text() const;
    // pdftotext -layout: lines as placed on the page, table rows side by side.
    std::string layout_text() const;
    std::vector<PdfImage> images() const;
    // The images' files as pdfimages -all writes them (JPEG as embedded, others as PNG), in
    // the order of images().
    std::vector<std::string> image_files() const;
    std::vector<PdfWord> words() const;
    // Every line of every page, from mutool draw -F stext.
    std::vector<DrawnLine> drawn_lines() const;
    // pdffonts' table.
    std::string fonts() const;
    // qpdf --check: true when it found no error; `report` receives its output.
    bool passes_qpdf_check(std::string& report) const;
    // What poppler writes to standard error (warnings and errors) while extracting the
    // text, listing the fonts and rendering every page; empty for a sound file.
    std::string poppler_messages() const;
    // The area of `page` between the points (x_min, y_min) and (x_max, y_max), origin top
    // left as words() gives them, rendered by pdftoppm at `dpi`.
    GreyImage render(int page, double x_min, double y_min, double x_max, double y_max,
                     int dpi = 300) const;

    const std::filesystem::path& path() const { return path_; }

  private:
    TempDir folder_;
    std::filesystem::path path_;
};

// Every run of blanks and line breaks as one blank, ends trimmed: table cells wrap.
std::string flat(const std::string& text);

// The PDFs LibreOffice (headless) makes of the given .docx files, in one run.
std::vector<std::string> word_files_as_pdf(const std::vector<std::string>& docx_files);

// The text of a .docx body: paragraphs (table cells too) one per line, w:br as a line
// feed, w:tab as a tab.
std::string docx_text(const std::string& docx);

// The members of a ZIP archive held in memory, by name.
std::map<std::string, std::string> zip_members(const std::string& zip);

}  // namespace teskar::test
