/*
 * Breaks shaped text into lines of a given width and puts each line into drawing order.
 * break_lines cuts the glyphs into blanks, line breaks and unbreakable pieces and feeds them to a
 * LineBuilder, which decides where lines end. Reordering comes last, because wrapping has to
 * follow the order typed, while right-to-left text is drawn in another.
 */
#include "app/documents/pdf_lines.hpp"

#include <algorithm>
#include <string>

#include "app/documents/bidi_text.hpp"
#include "app/documents/line_breaks.hpp"

namespace teskar::api::pdf {
namespace {

// Helvetica's ascender, in thousandths of the size.
constexpr double kAscent = 718;

// Right-to-left text of `line` in the order drawn; text that is all left to right as it is.
void put_in_drawing_order(Line& line) {
    // A line with every level at 0 is already in drawing order and skips the copying below.
    if (std::all_of(line.glyphs.begin(), line.glyphs.end(),
                    [](const Glyph& glyph) { return glyph.level == 0; }))
        return;
    std::u32string characters;
    std::vector<std::uint8_t> levels;
    for (const Glyph& glyph : line.glyphs) {
        characters += glyph.code_point;
        levels.push_back(glyph.level);
    }
    std::vector<Glyph> drawn;
    drawn.reserve(line.glyphs.size());
    for (const std::size_t i : documents::display_order(characters, levels, line.right_to_left))
        drawn.push_back(line.glyphs[i]);
    line.glyphs = std::move(drawn);
}

// Collects glyphs into the current line and holds blanks back until the next word shows whether
// they are needed. If the word fits, the blanks go in before it; if the line ends first, they are
// discarded and do not count in its width, which keeps centred and right-aligned lines exact.
class LineBuilder {
  public:
    explicit LineBuilder(double width) : width_(width) {}

    void add_blank(const Glyph& blank) { blanks_.push_back(blank); }

    void add_word(const Glyph* begin, const Glyph* end) {
        double word = 0;
        for (const Glyph* g = begin; g != end; ++g) word += g->advance;
        double blanks = 0;
        for (const Glyph& g : blanks_) blanks += g.advance;
        // With a width of 50, a line at 30, a blank of 3 and a word of 20 make 53, so the word
        // moves to a new line and the blank is dropped.
        if (current_.width + blanks + word <= width_) {
            append_blanks();
            append(begin, end);
            return;
        }
        // An empty line is not wrapped, as that would only add a blank line above the word.
        if (has_word_) wrap();
        append_blanks();
        // Character by character: a word wider than the line is broken where it overflows.
        for (const Glyph* g = begin; g != end; ++g) {
            // The check for an empty line lets a single character wider than the line stand alone
            // instead of wrapping forever onto empty lines.
            if (!current_.glyphs.empty() && current_.width + g->advance > width_) wrap();
            append(g, g + 1);
        }
    }

    void line_break() {
        finish_line();
        // Blanks typed after a line feed are indentation and are kept, unlike those at a wrap.
        after_wrap_ = false;
    }

    // The direction of the lines to come.
    void set_direction(bool right_to_left) { right_to_left_ = right_to_left; }

    std::vector<Line> finish() {
        // Text of blanks alone still yields one line, without glyphs, which takes up its height.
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
        current_.right_to_left = right_to_left_;
        lines_.push_back(std::move(current_));
        // Moving from the line leaves its width as it was, so a fresh Line is needed to start
        // again from 0.
        current_ = Line{};
        has_word_ = false;
    }

    double width_;
    std::vector<Line> lines_;
    Line current_;
    std::vector<Glyph> blanks_;
    bool has_word_ = false;
    bool after_wrap_ = false;
    bool right_to_left_ = false;
};

}  // namespace

std::vector<Line> break_lines(const std::vector<Run>& runs, const ParagraphStyle& style,
                              double width, FontSet& fonts) {
    const ShapedText shaped = shape(runs, style, fonts);
    const std::vector<Glyph>& glyphs = shaped.glyphs;
    LineBuilder builder(width);
    std::size_t paragraph = 0;
    builder.set_direction(shaped.right_to_left[paragraph]);
    for (std::size_t i = 0; i < glyphs.size();) {
        const char32_t c = glyphs[i].code_point;
        if (c == kLineBreak) {
            builder.line_break();
            // line_break stamps the finished line with the old direction, so the next paragraph's
            // direction may only be set after it.
            builder.set_direction(shaped.right_to_left[++paragraph]);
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
                // Pieces arrive as separate words with no blank between them, so the builder may
                // wrap before each one.
                builder.add_word(glyphs.data() + piece, glyphs.data() + k);
                piece = k;
            }
            builder.add_word(glyphs.data() + piece, glyphs.data() + end);
            i = end;
        }
    }
    std::vector<Line> lines = builder.finish();
    for (Line& line : lines) put_in_drawing_order(line);
    return lines;
}

// Centres the font size within the leading, then goes down by the ascender: size 10 with leading
// 12 gives 1 + 7.18 = 8.18 points.
double baseline_offset(const ParagraphStyle& style) {
    return (style.leading - style.font_size) / 2 + style.font_size * kAscent / 1000.0;
}

}  // namespace teskar::api::pdf
