#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the PDF writer lays out: styles, paragraphs and tables. Text is always taken
// as it stands (no markup is read from it); a line feed in a run breaks the line.
namespace teskar::api::pdf {

inline constexpr double kPointsPerInch = 72.0;
constexpr double inches(double value) { return value * kPointsPerInch; }

struct Color {
    double red = 0;  // 0 to 1 each
    double green = 0;
    double blue = 0;
};

// "#rrggbb"; throws std::invalid_argument for any other text.
Color hex_color(std::string_view text);

inline constexpr Color kBlack{0, 0, 0};
inline constexpr Color kWhite{1, 1, 1};

// Lines that read right to left align the same way, as in the Word files.
enum class Align { Left, Center, Right };

// Font is Helvetica (bold or regular, upright or oblique); characters it lacks come from
// Symbol ("→") or embedded upright fonts: DejaVu Sans of the same weight, then fonts for
// Chinese, Japanese, Korean and emoji (see FontSet).
struct ParagraphStyle {
    bool bold = false;      // every run bold; else only runs marked bold
    double font_size = 10;  // points
    double leading = 12;    // distance of baselines, points
    double space_before = 0;
    double space_after = 0;
    Align align = Align::Left;
    Color color = kBlack;
    bool oblique = false;  // Helvetica-Oblique, or Helvetica-BoldOblique where bold
};

// The writer's standard styles that documents derive theirs from.
struct StandardStyles {
    ParagraphStyle title;
    ParagraphStyle heading1;
    ParagraphStyle heading2;
    ParagraphStyle heading3;
    ParagraphStyle body;
};
const StandardStyles& standard_styles();

// Text of one weight. "\n", "\r\n" and "\r" break the line (and end a paragraph), a tab
// shows as a blank, other control characters are dropped. Arabic and Hebrew read right to
// left, Arabic letters joined.
struct Run {
    std::string text{};
    bool bold = false;
};

struct Paragraph {
    std::vector<Run> runs{};
    ParagraphStyle style{};
};

// Space before and after a paragraph in a cell is not used: the padding places it.
struct TableCell {
    std::vector<Run> runs{};
    std::optional<ParagraphStyle> style{};  // else the row's, else the column's
    std::optional<Color> background{};      // else the row's, else the column's
};

struct TableRow {
    std::vector<TableCell> cells{};  // one per column
    std::optional<ParagraphStyle> style{};
    std::optional<Color> background{};
};

struct TableColumn {
    double width = 0;  // points, padding included
    ParagraphStyle style{};
    std::optional<Color> background{};
};

struct Padding {
    double top = 0;
    double right = 0;
    double bottom = 0;
    double left = 0;
};

// Centred between the margins; every cell wraps its text to its column and is aligned
// to the top. The first `header_rows` rows start the table on every page it reaches;
// a row too tall for the rest of a page goes to the next page whole when it fits there,
// else it continues on the next page.
struct Table {
    std::vector<TableColumn> columns{};
    std::vector<TableRow> rows{};
    std::size_t header_rows = 0;
    Padding padding{};
    double grid_width = 0;  // 0: no grid lines
    Color grid_color = kBlack;
};

}  // namespace teskar::api::pdf
