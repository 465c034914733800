/*
 * Builds a Word document as one pugixml tree and packs it into a zip held in memory. The
 * constructor parses the empty template and keeps its body node; title, heading, paragraph, table
 * and picture each append to the end of that body, so call order is document order. Text passes
 * through append_run, which turns line ends and tabs into elements. Pictures also queue their
 * bytes and file names, and finish() writes these out with the relationships that the drawings
 * refer to by number. As finish() closes the body and moves the media away, it has to be the last
 * call.
 */
#include "app/documents/docx_writer.hpp"

#include <cmath>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>

#include "app/documents/docx_template.hpp"
#include "app/documents/unicode_text.hpp"
#include "app/documents/zip_in_memory.hpp"

namespace teskar::api::docx {
namespace {

// Drawing sizes are given in English Metric Units: a picture 6.5 in wide has an extent of
// 5,943,600.
constexpr double kEmuPerInch = 914400;

// The characters XML 1.0 allows. Surrogates, U+FFFE, U+FFFF and most control characters are
// outside it even as numeric references, so one of them would make the whole part malformed.
bool xml_can_hold(char32_t c) {
    return c == U'\t' || c == U'\n' || c == U'\r' || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Callers take c_str() of the returned temporary, which lives until the end of the assignment;
// pugixml copies the text by then.
std::string attribute(long long value) { return std::to_string(value); }

// One run holding `text`: w:t pieces between w:br (line feeds) and w:tab (tabs).
void append_run(pugi::xml_node paragraph, std::string_view text) {
    pugi::xml_node run = paragraph.append_child("w:r");
    std::string piece;
    const auto flush = [&] {
        // Two breaks in a row, or a break at the start, leave no empty w:t behind.
        if (piece.empty()) return;
        pugi::xml_node t = run.append_child("w:t");
        // Without this, blanks at either end of a piece may be lost, for example the one before a
        // tab.
        t.append_attribute("xml:space") = "preserve";
        t.text() = piece.c_str();
        piece.clear();
    };
    const std::u32string characters = documents::decode_utf8(text);
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const char32_t c = characters[i];
        if (c == U'\r' || c == U'\n') {
            // "\r\n" is one break: the line feed is skipped here, so "a\r\nb" becomes a, one w:br,
            // b.
            if (c == U'\r' && i + 1 < characters.size() && characters[i + 1] == U'\n') ++i;
            flush();
            run.append_child("w:br");
        } else if (c == U'\t') {
            flush();
            run.append_child("w:tab");
        } else if (xml_can_hold(c)) {
            documents::append_utf8(piece, c);
        }
    }
    // The text after the last break or tab is still pending here.
    flush();
}

std::string media_extension(documents::PictureFormat format) {
    return format == documents::PictureFormat::Jpeg ? "jpeg" : "png";
}

}  // namespace

// What the writer gathers until finish(). `body` is a handle into `document`. `media` and
// `media_names` grow together: entry i belongs to the relationship "rIdImage{i + 1}".
struct DocxWriter::State {
    pugi::xml_document document;
    pugi::xml_node body;
    std::vector<documents::ZipMember> media;
    std::vector<std::string> media_names;

    // Appends a paragraph to the body. A null `style` leaves out w:pPr altogether; otherwise w:pPr
    // is made before any run, as it has to be the paragraph's first child.
    pugi::xml_node styled_paragraph(const char* style) {
        pugi::xml_node paragraph = body.append_child("w:p");
        if (style)
            paragraph.append_child("w:pPr").append_child("w:pStyle").append_attribute("w:val") =
                style;
        return paragraph;
    }
};

DocxWriter::DocxWriter() : state_(std::make_unique<State>()) {
    if (!state_->document.load_buffer(kEmptyDocument.data(), kEmptyDocument.size()))
        throw std::logic_error("The Word document template does not parse");
    state_->body = state_->document.document_element().child("w:body");
}

// Defined here because the unique_ptr can only delete State where its type is complete.
DocxWriter::~DocxWriter() = default;

void DocxWriter::title(std::string_view text) {
    pugi::xml_node paragraph = state_->styled_paragraph("Title");
    // Relies on styled_paragraph having made w:pPr, which it does for any style that is not null.
    paragraph.child("w:pPr").append_child("w:jc").append_attribute("w:val") = "center";
    append_run(paragraph, text);
}

void DocxWriter::heading(std::string_view text, int level) {
    // Checked before anything is appended, so a wrong level leaves the document as it was.
    if (level != 1 && level != 2) throw std::invalid_argument("Heading levels are 1 and 2");
    append_run(state_->styled_paragraph(level == 1 ? "Heading1" : "Heading2"), text);
}

void DocxWriter::paragraph(std::string_view text) {
    append_run(state_->styled_paragraph(nullptr), text);
}

void DocxWriter::table(const std::vector<std::vector<std::string>>& rows) {
    if (rows.empty()) return;
    const std::size_t columns = rows.front().size();
    // Whole twips, rounded down: 3 columns get 3120 each of the 9360, while 7 get 1337 and leave
    // one twip over.
    const long long column_width = kTextWidthTwips / static_cast<long long>(columns);
    pugi::xml_node table = state_->body.append_child("w:tbl");
    pugi::xml_node properties = table.append_child("w:tblPr");
    properties.append_child("w:tblStyle").append_attribute("w:val") = "TableGrid";
    pugi::xml_node width = properties.append_child("w:tblW");
    width.append_attribute("w:w") = "0";
    width.append_attribute("w:type") = "auto";
    pugi::xml_node look = properties.append_child("w:tblLook");
    look.append_attribute("w:val") = "04A0";
    pugi::xml_node grid = table.append_child("w:tblGrid");
    for (std::size_t c = 0; c < columns; ++c)
        grid.append_child("w:gridCol").append_attribute("w:w") = attribute(column_width).c_str();
    for (const auto& row : rows) {
        pugi::xml_node tr = table.append_child("w:tr");
        // Runs over the first row's column count, not the row's own: a shorter row is filled up
        // with empty cells, and cells beyond the count are not written.
        for (std::size_t c = 0; c < columns; ++c) {
            pugi::xml_node cell = tr.append_child("w:tc");
            pugi::xml_node cell_width = cell.append_child("w:tcPr").append_child("w:tcW");
            cell_width.append_attribute("w:w") = attribute(column_width).c_str();
            cell_width.append_attribute("w:type") = "dxa";
            // Every cell holds a paragraph, empty ones too.
            pugi::xml_node paragraph = cell.append_child("w:p");
            if (c < row.size()) append_run(paragraph, row[c]);
        }
    }
}

void DocxWriter::picture(const documents::Picture& picture, double width_inches) {
    State& s = *state_;
    // Taken before the push below, so the first picture is number 1. The number ties together the
    // file name, the drawing's ids and the relationship id.
    const std::size_t number = s.media.size() + 1;
    const std::string name =
        "image" + std::to_string(number) + "." + media_extension(picture.format);
    s.media.push_back({"word/media/" + name,
                       picture.format == documents::PictureFormat::Jpeg
                           ? picture.encoded
                           : documents::picture_png(picture),
                       false});
    s.media_names.push_back(name);

    const auto cx = std::llround(width_inches * kEmuPerInch);
    // The multiplication by a double comes first, so height / width is no integer division. A 400
    // x 300 picture 2 in wide gets cx 1,828,800 and cy 1,371,600.
    const auto cy = std::llround(width_inches * kEmuPerInch * picture.height / picture.width);
    const std::string id = std::to_string(number);
    std::ostringstream xml;
    // The values put in are numbers and the name built above, so nothing needs XML escaping.
    xml << R"(<w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0">)"
        << R"(<wp:extent cx=")" << cx << R"(" cy=")" << cy << R"("/>)"
        << R"(<wp:docPr id=")" << id << R"(" name="Picture )" << id << R"("/>)"
        << R"(<wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect="1"/></wp:cNvGraphicFramePr>)"
        << R"(<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">)"
        << R"(<pic:pic><pic:nvPicPr><pic:cNvPr id=")" << id << R"(" name=")" << name
        << R"("/><pic:cNvPicPr/></pic:nvPicPr>)"
        << R"(<pic:blipFill><a:blip r:embed="rIdImage)" << id
        << R"("/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>)"
        << R"(<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx=")" << cx << R"(" cy=")" << cy
        << R"("/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr>)"
        << R"(</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>)";
    const std::string fragment = xml.str();
    if (!s.styled_paragraph(nullptr).append_buffer(fragment.data(), fragment.size()))
        throw std::logic_error("The Word picture template does not parse");
}

std::string DocxWriter::finish() {
    State& s = *state_;
    // Word ends a body with a paragraph, never a table.
    if (std::string_view(s.body.last_child().name()) == "w:tbl") s.body.append_child("w:p");
    // The page setup has to be the body's last child, after the closing paragraph; content
    // appended later would follow it.
    if (!s.body.append_buffer(kSectionProperties.data(), kSectionProperties.size()))
        throw std::logic_error("The Word page setup does not parse");

    std::ostringstream document;
    s.document.save(document, "", pugi::format_raw, pugi::encoding_utf8);
    std::vector<documents::ZipMember> members = {
        {"[Content_Types].xml", std::string(kContentTypes)},
        {"_rels/.rels", std::string(kPackageRelationships)},
        {"word/document.xml", document.str()},
        {"word/styles.xml", std::string(kStyles)},
        {"word/settings.xml", std::string(kSettings)},
        {"word/_rels/document.xml.rels", document_relationships(s.media_names)},
    };
    // The names were read for the relationships above; only the members' bytes are moved out here.
    for (auto& media : s.media) members.push_back(std::move(media));
    return documents::zip_in_memory(members);
}

}  // namespace teskar::api::docx
