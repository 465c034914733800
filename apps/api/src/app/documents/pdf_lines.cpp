#include "app/documents/pdf_lines.hpp"

#include "app/documents/line_breaks.hpp"
#include "app/documents/unicode_text.hpp"

namespace teskar::api::pdf {
namespace {

constexpr char32_t kLineBreak = U'\n';
// Helvetica's ascender, in thousandths of the size.
constexpr double kAscent = 718;

// The characters of the runs with their faces and advances; line breaks as kLineBreak.
std::vector<Glyph> shape(const std::vector<Run>& runs, const ParagraphStyle& style,
                         FontSet& fonts) {
    const double size = style.font_size;
    std::vector<Glyph> glyphs;
    for (const Run& run : runs) {
        const std::u32string text = documents::decode_utf8(run.text);
        for (std::size_t i = 0; i < text.size(); ++i) {
            char32_t c = text[i];
            if (c == U'\r' || c == U'\n') {
                if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
                glyphs.push_back({kLineBreak, Face::Helvetica, 0});
                continue;
            }
            if (c == U'\t') c = U' ';
            if (c < 0x20 || (c >= 0x7F && c < 0xA0)) continue;
            const Face face = fonts.face_for(c, run.bold || style.bold, style.oblique);
            glyphs.push_back({c, face, fonts.width(face, c) * size / 1000.0});
        }
    }
    return glyphs;
}

class LineBuilder {
  public:
    explicit LineBuilder(double width) : width_(width) {}

    void add_blank(const Glyph& blank) { blanks_.push_back(blank); }

    void add_word(const Glyph* begin, const Glyph* end) {
        double word = 0;
        for (const Glyph* g = begin; g != end; ++g) word += g->advance;
        double blanks = 0;
        for (const Glyph& g : blanks_) blanks += g.advance;
        if (current_.width + blanks + word <= width_) {
            append_blanks();
            append(begin, end);
            return;
        }
        if (has_word_) wrap();
        append_blanks();
        // Character by character: a word wider than the line is broken where it overflows.
        for (const Glyph* g = begin; g != end; ++g) {
            if (!current_.glyphs.empty() && current_.width + g->advance > width_) wrap();
            append(g, g + 1);
        }
    }

    void line_break() {
        finish_line();
        after_wrap_ = false;
    }

    std::vector<Line> finish() {
        if (!current_.glyphs.empty() || !blanks_.empty()) finish_line();
        return std::move(lines_);
    }

  private:
    void append(const Glyph* begin, const Glyph* end) {
        for (const Glyph* g = begin; g != end; ++g) {
            current_.glyphs.push_back(*g);
            current_.width += g->advance;
        }
        has_word_ = true;
    }
    // Blanks before a word: kept at the start of a text or after a line feed, dropped
    // where the line was wrapped.
    void append_blanks() {
        if (!(after_wrap_ && current_.glyphs.empty()))
            for (const Glyph& g : blanks_) append(&g, &g + 1);
        blanks_.clear();
    }
    void wrap() {
        finish_line();
        after_wrap_ = true;
    }
    void finish_line() {
        blanks_.clear();
        lines_.push_back(std::move(current_));
        current_ = Line{};
        has_word_ = false;
    }

    double width_;
    std::vector<Line> lines_;
    Line current_;
    std::vector<Glyph> blanks_;
    bool has_word_ = false;
    bool after_wrap_ = false;
};

}  // namespace

std::vector<Line> break_lines(const std::vector<Run>& runs, const ParagraphStyle& style,
                              double width, FontSet& fonts) {
    const std::vector<Glyph> glyphs = shape(runs, style, fonts);
    LineBuilder builder(width);
    for (std::size_t i = 0; i < glyphs.size();) {
        const char32_t c = glyphs[i].code_point;
        if (c == kLineBreak) {
            builder.line_break();
            ++i;
        } else if (c == U' ') {
            builder.add_blank(glyphs[i]);
            ++i;
        } else {
            std::size_t end = i;
            while (end < glyphs.size() && glyphs[end].code_point != U' ' &&
                   glyphs[end].code_point != kLineBreak)
                ++end;
            // Text written without blanks (Chinese, Japanese) breaks between its characters.
            std::size_t piece = i;
            for (std::size_t k = i + 1; k < end; ++k) {
                if (!documents::may_break_between(glyphs[k - 1].code_point, glyphs[k].code_point))
                    continue;
                builder.add_word(glyphs.data() + piece, glyphs.data() + k);
                piece = k;
            }
            builder.add_word(glyphs.data() + piece, glyphs.data() + end);
            i = end;
        }
    }
    return builder.finish();
}

double baseline_offset(const ParagraphStyle& style) {
    return (style.leading - style.font_size) / 2 + style.font_size * kAscent / 1000.0;
}

}  // namespace teskar::api::pdf
