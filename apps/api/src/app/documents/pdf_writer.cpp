/*
 * Lays out paragraphs, tables and pictures from top to bottom on Letter pages and returns the
 * finished PDF as bytes. PdfWriter's methods share one State: the current page, a cursor that
 * moves down it, and a flag telling whether anything has been drawn there. Text goes through
 * break_lines and then draw_line, which writes its own text operators, while rectangles and
 * pictures use libharu's calls. Content that does not fit opens a new page, and finish embeds the
 * fonts before it saves.
 */
#include "app/documents/pdf_writer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "app/documents/pdf_fonts.hpp"
#include "app/documents/pdf_lines.hpp"
#include "app/documents/pdf_objects.hpp"
#include "app/documents/unicode_text.hpp"

namespace teskar::api::pdf {
namespace {

// 612 by 792 points, upright; State swaps the two for landscape.
constexpr double kLetterWidth = inches(8.5);
constexpr double kLetterHeight = inches(11);

// One table cell broken into lines, with its style and background already resolved. A row split
// across pages keeps its place in next, so lines before next are drawn and left() counts the rest.
struct CellLayout {
    std::vector<Line> lines;
    ParagraphStyle style;
    std::optional<Color> background;
    std::size_t next = 0;  // first line not yet drawn

    std::size_t left() const { return lines.size() - next; }
};

using RowLayout = std::vector<CellLayout>;

double content_height(const CellLayout& cell, std::size_t lines) {
    return static_cast<double>(lines) * cell.style.leading;
}

bool has_alpha(const documents::Picture& picture) {
    // One channel is grey and three are RGB; the even counts carry alpha as an additional last
    // channel.
    return picture.channels == 2 || picture.channels == 4;
}

// Pixels with alpha laid over a white page: grey stays grey, colour becomes RGB.
std::vector<unsigned char> over_white(const documents::Picture& picture) {
    const auto channels = static_cast<std::size_t>(picture.channels);
    const std::size_t components = channels - 1;
    const std::size_t count = static_cast<std::size_t>(picture.pixel_width) *
                              static_cast<std::size_t>(picture.pixel_height);
    std::vector<unsigned char> flat(count * components);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* pixel = picture.pixels.data() + i * channels;
        // Alpha comes after the colour components, so its index equals their number.
        const unsigned alpha = pixel[components];
        // Adding 127 rounds to the nearest value instead of down. Grey 100 at alpha 128 gives
        // 12800 + 32385 + 127 = 45312, and divided by 255 that is 177.
        for (std::size_t c = 0; c < components; ++c)
            flat[i * components + c] =
                static_cast<unsigned char>((pixel[c] * alpha + 255 * (255 - alpha) + 127) / 255);
    }
    return flat;
}

// A number of a content stream: at most three decimals, no trailing zeros.
std::string number(double value) {
    // Three fixed decimals guarantee a point, so stripping zeros stops there and never eats into
    // the whole part: "10.000" becomes "10." and then "10". A tiny negative such as -0.0001 ends
    // as "-0" and is written as "0".
    std::string text = fmt::format("{:.3f}", value);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text == "-0" ? "0" : text;
}

// Text of a base font: printable ASCII as it is, other bytes escaped.
std::string literal_string(std::string_view bytes) {
    std::string text = "(";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Parentheses delimit the string and a backslash starts an escape, so all three need a
        // backslash.
        if (c == '(' || c == ')' || c == '\\') {
            text += '\\';
            text += c;
        } else if (byte < 0x20 || byte > 0x7E) {
            // Always three octal digits, so that a digit following in the text is not read as part
            // of the escape: byte 0xE9 becomes \351.
            text += fmt::format("\\{:03o}", byte);
        } else {
            text += c;
        }
    }
    return text + ")";
}

// Codes of an embedded font, two bytes each.
std::string hex_string(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "<";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // High half first: the bytes 01 2C become <012C>.
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text + ">";
}

// Well-formed UTF-8 of the Basic Multilingual Plane, as libharu's encoder reads it.
std::string info_text(std::string_view text) {
    std::string clean;
    for (const char32_t c : documents::decode_utf8(text))
        documents::append_utf8(clean, documents::in_basic_plane(c));
    return clean;
}

}  // namespace

// Everything the public methods share. Coordinates are PDF points with the origin at the bottom
// left of the page, so the cursor starts high and falls as content is added.
struct PdfWriter::State {
    explicit State(const PageSetup& page_setup)
        : fonts(document), objects(document), setup(page_setup) {
        const bool landscape = setup.orientation == Orientation::Landscape;
        page_width = landscape ? kLetterHeight : kLetterWidth;
        page_height = landscape ? kLetterWidth : kLetterHeight;
        // Written as UTF-16 when the current encoder is UTF-8; the fonts are chosen by now.
        HPDF_SetCurrentEncoder(document.get(), "UTF-8");
        HPDF_SetInfoAttr(document.get(), HPDF_INFO_TITLE, info_text(setup.title).c_str());
        document.check("Cannot set the PDF title");
    }

    // Declared before fonts and objects, which are built from it; members are initialised in this
    // order and destroyed in reverse, so the document outlives both.
    HaruDocument document;
    FontSet fonts;
    PdfObjects objects;
    PageSetup setup;
    double page_width = 0;
    double page_height = 0;
    HPDF_Page page = nullptr;
    double cursor = 0;  // top of the next content
    // True until something visible is drawn. Vertical space alone leaves it true, so a page with
    // only space on it still counts as empty.
    bool page_empty = true;

    double frame_left() const { return setup.margins.left; }
    double frame_width() const { return page_width - setup.margins.left - setup.margins.right; }
    double frame_top() const { return page_height - setup.margins.top; }
    double frame_height() const { return frame_top() - setup.margins.bottom; }
    // Height left between the cursor and the bottom margin.
    double remaining() const { return cursor - setup.margins.bottom; }

    void new_page() {
        page = HPDF_AddPage(document.get());
        HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(page_width));
        HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(page_height));
        document.check("Cannot add a PDF page");
        cursor = frame_top();
        page_empty = true;
    }
    void ensure_page() {
        if (!page) new_page();
    }
    // Room for `height` below the cursor, on a new page when this one has content.
    void make_room(double height) {
        // An empty page is kept even when the content is too tall for it, since another page would
        // offer no more room and leave a blank one behind.
        if (height > remaining() && !page_empty) new_page();
    }

    // One text object per line: each run of one face placed by its offset from the start.
    void draw_line(const Line& line, const ParagraphStyle& style, double left, double width,
                   double top) {
        // The caller still moves the cursor by the leading, so an empty line shows as a gap.
        if (line.glyphs.empty()) return;
        double x = left;
        if (style.align == Align::Center) x += (width - line.width) / 2;
        if (style.align == Align::Right) x += width - line.width;
        const double baseline = top - baseline_offset(style);
        // Goes through libharu before the text object is written, because the colour has to be set
        // in the page's content ahead of the text it applies to.
        HPDF_Page_SetRGBFill(page, static_cast<HPDF_REAL>(style.color.red),
                             static_cast<HPDF_REAL>(style.color.green),
                             static_cast<HPDF_REAL>(style.color.blue));
        document.check("Cannot draw text in the PDF");
        std::string content = "BT\n";
        std::string bytes;
        // Td moves relative to the start of the previous piece, so only the first offset is a page
        // position. A line starting at 72, 700 with a first piece 40 points wide writes "72 700
        // Td" and then "40 0 Td".
        double offset_x = x, offset_y = baseline;
        for (std::size_t i = 0; i < line.glyphs.size();) {
            const Face face = line.glyphs[i].face;
            double advance = 0;
            bytes.clear();
            for (; i < line.glyphs.size() && line.glyphs[i].face == face; ++i) {
                char32_t text[2];
                // Encodes the form that is drawn along with the characters it stands for, so that
                // copied text comes out as typed.
                fonts.encode(face, line.glyphs[i].shown, read_as(line.glyphs[i], text), bytes);
                advance += line.glyphs[i].advance;
            }
            content +=
                fmt::format("/{} {} Tf\n{} {} Td\n", objects.font_resource(page, fonts.font(face)),
                            number(style.font_size), number(offset_x), number(offset_y));
            content += fonts.is_embedded(face) ? hex_string(bytes) : literal_string(bytes);
            content += " Tj\n";
            offset_x = advance;
            offset_y = 0;
        }
        content += "ET\n";
        objects.write_content(page, content);
    }

    // Only adds to the current path. The caller must fill or stroke before any text is drawn,
    // since write_content refuses to run while a path is open.
    void rectangle(double x, double y, double width, double height) {
        HPDF_Page_Rectangle(page, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(y),
                            static_cast<HPDF_REAL>(width), static_cast<HPDF_REAL>(height));
    }

    // Breaks every cell of a row into lines without drawing. The result has one entry per column,
    // so later code can index columns and cells alike: cells missing from a short row get no lines
    // but keep the row's or column's background, and cells beyond the last column are ignored.
    RowLayout lay_out_row(const Table& table, const TableRow& row) {
        RowLayout cells;
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const TableColumn& column = table.columns[c];
            const TableCell* cell = c < row.cells.size() ? &row.cells[c] : nullptr;
            CellLayout layout;
            // The most specific style wins as a whole; single fields of the cell, row and column
            // styles are not merged.
            layout.style = cell && cell->style ? *cell->style : row.style.value_or(column.style);
            layout.background = cell && cell->background ? cell->background
                                : row.background         ? row.background
                                                         : column.background;
            if (cell) {
                const double width = column.width - table.padding.left - table.padding.right;
                layout.lines = break_lines(cell->runs, layout.style, width, fonts);
            }
            cells.push_back(std::move(layout));
        }
        return cells;
    }

    double row_height(const Table& table, const RowLayout& row) {
        double tallest = 0;
        for (const CellLayout& cell : row)
            tallest = std::max(tallest, content_height(cell, cell.left()));
        return table.padding.top + tallest + table.padding.bottom;
    }

    // Draws `counts[c]` further lines of each cell as one band of the row.
    void draw_band(const Table& table, RowLayout& row, const std::vector<std::size_t>& counts,
                   double left) {
        // The band is as tall as its tallest cell, and every cell's background and grid box takes
        // that height. Backgrounds come first, for all cells, so that no fill covers text; the
        // grid comes last and lies on top of both.
        double tallest = 0;
        for (std::size_t c = 0; c < row.size(); ++c)
            tallest = std::max(tallest, content_height(row[c], counts[c]));
        const double height = table.padding.top + tallest + table.padding.bottom;
        const double bottom = cursor - height;
        double x = left;
        for (std::size_t c = 0; c < row.size(); ++c) {
            const CellLayout& cell = row[c];
            const double width = table.columns[c].width;
            if (cell.background) {
                HPDF_Page_SetRGBFill(page, static_cast<HPDF_REAL>(cell.background->red),
                                     static_cast<HPDF_REAL>(cell.background->green),
                                     static_cast<HPDF_REAL>(cell.background->blue));
                rectangle(x, bottom, width, height);
                HPDF_Page_Fill(page);
            }
            x += width;
        }
        document.check("Cannot draw a table in the PDF");
        x = left;
        for (std::size_t c = 0; c < row.size(); ++c) {
            CellLayout& cell = row[c];
            const double width = table.columns[c].width;
            double top = cursor - table.padding.top;
            // Advancing next here is what lets a later band of the same row continue where this
            // one stopped.
            for (std::size_t i = 0; i < counts[c]; ++i, ++cell.next) {
                draw_line(cell.lines[cell.next], cell.style, x + table.padding.left,
                          width - table.padding.left - table.padding.right, top);
                top -= cell.style.leading;
            }
            x += width;
        }
        if (table.grid_width > 0) {
            HPDF_Page_SetLineWidth(page, static_cast<HPDF_REAL>(table.grid_width));
            HPDF_Page_SetRGBStroke(page, static_cast<HPDF_REAL>(table.grid_color.red),
                                   static_cast<HPDF_REAL>(table.grid_color.green),
                                   static_cast<HPDF_REAL>(table.grid_color.blue));
            x = left;
            for (const TableColumn& column : table.columns) {
                rectangle(x, bottom, column.width, height);
                x += column.width;
            }
            HPDF_Page_Stroke(page);
            document.check("Cannot draw a table in the PDF");
        }
        cursor = bottom;
        page_empty = false;
    }

    // Takes the row by value, because drawing advances next in each cell. The header rows are
    // drawn from the same layouts on every page and would otherwise be used up after the first.
    void draw_whole(const Table& table, RowLayout row, double left) {
        std::vector<std::size_t> counts;
        for (const CellLayout& cell : row) counts.push_back(cell.left());
        draw_band(table, row, counts, left);
    }

    // As many lines of each cell as fit in the rest of the page (at least one of each on
    // a page that holds nothing but the header rows, so the row always advances).
    std::vector<std::size_t> fitting_lines(const Table& table, const RowLayout& row,
                                           bool page_fresh) {
        const double room = remaining() - table.padding.top - table.padding.bottom;
        std::vector<std::size_t> counts;
        for (const CellLayout& cell : row) {
            std::size_t count = 0;
            while (count < cell.left() && content_height(cell, count + 1) <= room) ++count;
            // Forces a line even if it overflows, because a page that is already fresh cannot
            // offer more room.
            if (count == 0 && page_fresh && cell.left() > 0) count = 1;
            counts.push_back(count);
        }
        return counts;
    }
};

PdfWriter::PdfWriter(const PageSetup& setup) : state_(std::make_unique<State>(setup)) {}

PdfWriter::~PdfWriter() = default;

void PdfWriter::paragraph(const Paragraph& paragraph) {
    State& s = *state_;
    s.ensure_page();
    const std::vector<Line> lines =
        break_lines(paragraph.runs, paragraph.style, s.frame_width(), s.fonts);
    // Space before is skipped at the top of a page, so text there starts right at the margin.
    if (!s.page_empty) space(paragraph.style.space_before);
    for (const Line& line : lines) {
        // Checked line by line, so a long paragraph flows over as many pages as it needs.
        s.make_room(paragraph.style.leading);
        s.draw_line(line, paragraph.style, s.frame_left(), s.frame_width(), s.cursor);
        s.cursor -= paragraph.style.leading;
        s.page_empty = false;
    }
    space(paragraph.style.space_after);
}

void PdfWriter::space(double points) {
    State& s = *state_;
    s.ensure_page();
    // Stops at the bottom margin, so remaining() does not drop below zero here and leftover space
    // is not carried over to the next page.
    s.cursor = std::max(s.cursor - points, s.setup.margins.bottom);
}

void PdfWriter::page_break() {
    State& s = *state_;
    // Does nothing before the first page or on an empty one, so repeated breaks leave no blank
    // pages.
    if (s.page && !s.page_empty) s.new_page();
}

void PdfWriter::table(const Table& table) {
    State& s = *state_;
    s.ensure_page();
    double total_width = 0;
    for (const TableColumn& column : table.columns) total_width += column.width;
    // Centres the table; one wider than the frame starts at the left margin and extends to the
    // right.
    const double left = s.frame_left() + std::max(0.0, (s.frame_width() - total_width) / 2);

    const std::size_t header_count = std::min(table.header_rows, table.rows.size());
    std::vector<RowLayout> headers;
    double header_height = 0;
    for (std::size_t r = 0; r < header_count; ++r) {
        // Laid out once and reused on each page the table reaches.
        headers.push_back(s.lay_out_row(table, table.rows[r]));
        header_height += s.row_height(table, headers.back());
    }
    const auto draw_headers = [&] {
        for (const RowLayout& header : headers) s.draw_whole(table, header, left);
    };
    const auto next_page = [&] {
        s.new_page();
        draw_headers();
    };

    // The header rows never end a page alone.
    double first_line = 0;
    if (header_count < table.rows.size()) {
        // Laid out only to measure: the header needs room for itself plus one line of the first
        // body row, at the largest leading among its cells with text. The loop below lays the row
        // out again for drawing.
        for (const CellLayout& cell : s.lay_out_row(table, table.rows[header_count]))
            if (!cell.lines.empty()) first_line = std::max(first_line, cell.style.leading);
        first_line += table.padding.top + table.padding.bottom;
    }
    s.make_room(header_height + first_line);
    draw_headers();

    for (std::size_t r = header_count; r < table.rows.size(); ++r) {
        RowLayout row = s.lay_out_row(table, table.rows[r]);
        const double height = s.row_height(table, row);
        bool page_fresh = false;
        // Moves the row on only if it then fits whole below the repeated header. With a frame of
        // 648 points, a header of 20 and 100 left, a row of 300 moves to the next page, while one
        // of 700 exceeds 628 and starts splitting here.
        if (height > s.remaining() && height <= s.frame_height() - header_height) {
            next_page();
            page_fresh = true;
        }
        if (height <= s.remaining()) {
            s.draw_whole(table, std::move(row), left);
            continue;
        }
        while (true) {
            const std::vector<std::size_t> counts = s.fitting_lines(table, row, page_fresh);
            // No cell can place a line in what is left of this page, so the row goes on at the
            // next one. With page_fresh set, each cell that still has lines then yields at least
            // one.
            if (std::all_of(counts.begin(), counts.end(), [](std::size_t n) { return n == 0; })) {
                next_page();
                page_fresh = true;
                continue;
            }
            // Cells that have run out of lines, or whose next line is too tall, take part with a
            // count of 0 and show only background and grid.
            s.draw_band(table, row, counts, left);
            if (std::all_of(row.begin(), row.end(),
                            [](const CellLayout& c) { return c.left() == 0; }))
                break;
            next_page();
            page_fresh = true;
        }
    }
}

// Draws the picture centred in the frame at the cursor, shrunk where needed. Returns false, with
// nothing drawn, when the library cannot load the image, so the caller can go on without it.
bool PdfWriter::picture(const documents::Picture& picture, double max_width, double max_height) {
    State& s = *state_;
    s.ensure_page();
    const HPDF_Doc doc = s.document.get();
    HPDF_Image image = nullptr;
    // JPEG data is embedded as it is encoded; other formats arrive as decoded pixels, with any
    // alpha flattened onto white first.
    if (picture.format == documents::PictureFormat::Jpeg) {
        image = HPDF_LoadJpegImageFromMem(
            doc, reinterpret_cast<const HPDF_BYTE*>(picture.encoded.data()),
            static_cast<HPDF_UINT>(picture.encoded.size()));
    } else {
        const std::vector<unsigned char> flat =
            has_alpha(picture) ? over_white(picture) : std::vector<unsigned char>{};
        image = HPDF_LoadRawImageFromMem(
            doc, has_alpha(picture) ? flat.data() : picture.pixels.data(),
            static_cast<HPDF_UINT>(picture.pixel_width),
            static_cast<HPDF_UINT>(picture.pixel_height),
            picture.channels <= 2 ? HPDF_CS_DEVICE_GRAY : HPDF_CS_DEVICE_RGB, 8);
    }
    // Clearing the error here keeps one unreadable picture from making the next check throw for
    // the whole document.
    if (s.document.clear_error() || !image) return false;

    const double width = picture.width;
    const double height = picture.height;
    // The 1.0 prevents enlarging. A picture of 800 by 600 with limits of 400 by 400 in a frame of
    // 468 by 648 has its smallest ratio at 400 / 800, so it is drawn at 400 by 300.
    const double scale = std::min({1.0, max_width / width, max_height / height,
                                   s.frame_width() / width, s.frame_height() / height});
    const double drawn_width = width * scale;
    const double drawn_height = height * scale;
    // The scale already limits the height to the frame, so a picture that does not fit here does
    // fit on a new page.
    s.make_room(drawn_height);
    HPDF_Page_DrawImage(
        s.page, image, static_cast<HPDF_REAL>(s.frame_left() + (s.frame_width() - drawn_width) / 2),
        static_cast<HPDF_REAL>(s.cursor - drawn_height), static_cast<HPDF_REAL>(drawn_width),
        static_cast<HPDF_REAL>(drawn_height));
    s.document.check("Cannot draw a picture in the PDF");
    s.cursor -= drawn_height;
    s.page_empty = false;
    return true;
}

// Ends the document and returns its bytes. To be called once, after all content, since the font
// subsets are written here and depend on every character drawn before.
std::string PdfWriter::finish() {
    State& s = *state_;
    // Gives a document without content one blank page.
    s.ensure_page();
    s.fonts.finish();
    const HPDF_Doc doc = s.document.get();
    HPDF_SaveToStream(doc);
    s.document.check("Cannot write the PDF");
    std::string bytes(HPDF_GetStreamSize(doc), '\0');
    // Passes the buffer's capacity in and receives the number of bytes read, which the check below
    // compares with the expected size.
    HPDF_UINT32 size = static_cast<HPDF_UINT32>(bytes.size());
    HPDF_ReadFromStream(doc, reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size);
    // Reading the whole stream reports its end as an error.
    s.document.clear_error();
    if (size != bytes.size()) throw PdfError("Cannot read the written PDF");
    return bytes;
}

}  // namespace teskar::api::pdf
