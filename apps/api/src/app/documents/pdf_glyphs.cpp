/*
 * Turns runs of UTF-8 text into positioned-ready glyphs, one paragraph at a time. shape decodes
 * the runs, filters control characters and collects text until a line break; add_paragraph then
 * has the whole paragraph read for direction and joined forms before it picks a face and width for
 * each character. The paragraph has to be complete first, since direction and joining depend on
 * neighbouring characters, also across runs. read_as later gives back the typed characters behind
 * a glyph.
 */
#include "app/documents/pdf_glyphs.hpp"

#include <optional>
#include <string>

#include "app/documents/bidi_text.hpp"
#include "app/documents/unicode_text.hpp"

namespace teskar::api::pdf {
namespace {

// The text of one paragraph with the weight of each character.
struct TypedParagraph {
    // Both members grow together: bold[i] is the weight of text[i], so one must not be changed
    // without the other.
    std::u32string text;
    std::vector<bool> bold;
};

// The face that draws `form` in place of a character drawn by `face`: an embedded face,
// whose codes map back to what was typed (Helvetica's map to their own characters); none
// when it lacks the form.
std::optional<Face> face_for_form(FontSet& fonts, Face face, char32_t form, bool bold) {
    // A base font cannot map a form back to the typed character, so the form moves to DejaVu Sans
    // of the same weight.
    if (!fonts.is_embedded(face)) face = bold ? Face::UnicodeBold : Face::Unicode;
    if (!fonts.has_glyph(face, form)) return std::nullopt;
    return face;
}

void add_paragraph(const TypedParagraph& paragraph, const ParagraphStyle& style, FontSet& fonts,
                   ShapedText& shaped) {
    const std::u32string& text = paragraph.text;
    const documents::BidiParagraph bidi = documents::read_paragraph(text);
    shaped.right_to_left.push_back(bidi.right_to_left);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool bold = paragraph.bold[i] || style.bold;
        Glyph glyph{.code_point = text[i],
                    .face = fonts.face_for(text[i], bold, style.oblique),
                    .shown = text[i]};
        // With no levels there are no forms or ligatures to look up either; the glyphs stay as
        // typed at level 0.
        if (!bidi.levels.empty()) {
            glyph.level = bidi.levels[i];
            const char32_t ligature = bidi.ligatures[i];
            if (const auto face =
                    ligature ? face_for_form(fonts, glyph.face, ligature, bold) : std::nullopt) {
                glyph.face = *face;
                glyph.shown = ligature;
                // The increment consumes the ligature's second character, so it gets no glyph of
                // its own. Face and weight come from the first character.
                glyph.ligated = text[++i];
            } else if (bidi.forms[i] != text[i]) {
                if (const auto form_face = face_for_form(fonts, glyph.face, bidi.forms[i], bold)) {
                    glyph.face = *form_face;
                    glyph.shown = bidi.forms[i];
                }
            }
        }
        // Widths are thousandths of the font size: 556 at 10 points advances 5.56 points. The
        // width is that of the shown form, not of the typed character.
        glyph.advance = fonts.width(glyph.face, glyph.shown) * style.font_size / 1000.0;
        shaped.glyphs.push_back(glyph);
    }
}

}  // namespace

std::u32string_view read_as(const Glyph& glyph, char32_t (&buffer)[2]) {
    if (!glyph.ligated) {
        buffer[0] = glyph.code_point;
        return {buffer, 1};
    }
    const bool reversed = glyph.level % 2 == 1;
    buffer[0] = reversed ? glyph.ligated : glyph.code_point;
    buffer[1] = reversed ? glyph.code_point : glyph.ligated;
    return {buffer, 2};
}

ShapedText shape(const std::vector<Run>& runs, const ParagraphStyle& style, FontSet& fonts) {
    ShapedText shaped;
    TypedParagraph paragraph;
    const auto end_paragraph = [&] {
        add_paragraph(paragraph, style, fonts, shaped);
        paragraph = {};
    };
    for (const Run& run : runs) {
        const std::u32string text = documents::decode_utf8(run.text);
        for (std::size_t i = 0; i < text.size(); ++i) {
            char32_t c = text[i];
            if (c == U'\r' || c == U'\n') {
                if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
                end_paragraph();
                shaped.glyphs.push_back({.code_point = kLineBreak, .shown = kLineBreak});
                continue;
            }
            if (c == U'\t') c = U' ';
            if (c < 0x20 || (c >= 0x7F && c < 0xA0)) continue;
            paragraph.text += c;
            paragraph.bold.push_back(run.bold);
        }
    }
    // Runs even when no text is left, so right_to_left holds one entry more than there are line
    // breaks, and one for empty text. break_lines indexes it on that promise.
    end_paragraph();
    return shaped;
}

}  // namespace teskar::api::pdf
