/*
 * Judges drawn text by its rendered pixels. undrawn_characters looks a word up among the file's
 * placed words, renders the box of each occurrence and cuts it into equal cells, one per
 * character. middle_ink then tests each cell alone and difference tests every pair, and each
 * failure adds a line to the returned text. ink_strokes works on an image by itself, counting
 * connected groups of dark pixels with a flood fill. Both paths take a pixel darker than kInk as
 * ink.
 */
#include "support/drawn_characters.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "app/documents/unicode_text.hpp"

namespace teskar::test {
namespace {

constexpr unsigned char kInk = 128;  // darker than this is ink
// A cell 40 pixels wide is measured from x = 10 up to, but not including, x = 30, which leaves out
// the outline of an empty box.
constexpr double kMiddle = 0.25;     // the part of a cell's width and height left out each side
constexpr double kLeastInk = 0.02;   // of the middle's pixels
// A 40 by 50 cell has 2000 pixels, so two cells look alike when fewer than 40 pixels differ.
constexpr double kLeastDifference = 0.02;  // of a cell's pixels

struct Cell {
    int left, width;
};

// The share of dark pixels in the middle of the cell. A cell too small to have a middle gives 0
// and so counts as blank.
double middle_ink(const GreyImage& image, const Cell& cell) {
    const int x0 = cell.left + static_cast<int>(cell.width * kMiddle);
    const int x1 = cell.left + static_cast<int>(cell.width * (1 - kMiddle));
    const int y0 = static_cast<int>(image.height * kMiddle);
    const int y1 = static_cast<int>(image.height * (1 - kMiddle));
    int dark = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++all) dark += image.at(x, y) < kInk;
    return all ? static_cast<double>(dark) / all : 0;
}

// x and y count from the cell's own corner. Points outside the cell hold no ink, so unmatched_ink
// may probe one pixel past an edge without reading a neighbouring character or leaving the image.
bool inked(const GreyImage& image, const Cell& cell, int x, int y) {
    return x >= 0 && x < cell.width && y >= 0 && y < image.height &&
           image.at(cell.left + x, y) < kInk;
}

// Ink of `a` with no ink of `b` within a pixel of it: glyphs placed at different fractions
// of a pixel still match.
int unmatched_ink(const GreyImage& image, const Cell& a, const Cell& b) {
    int unmatched = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (!inked(image, a, x, y)) continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) near = inked(image, b, x + dx, y + dy);
            unmatched += !near;
        }
    return unmatched;
}

// Counted both ways, because a glyph lying wholly within another, as a bar within a cross, leaves
// no unmatched ink in one direction.
double difference(const GreyImage& image, const Cell& a, const Cell& b) {
    const int differing = unmatched_ink(image, a, b) + unmatched_ink(image, b, a);
    return static_cast<double>(differing) / (static_cast<double>(a.width) * image.height);
}

}  // namespace

int ink_strokes(const GreyImage& image, int least_pixels) {
    std::vector<bool> seen(image.pixels.size());
    const auto index = [&](int x, int y) {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
               static_cast<std::size_t>(x);
    };
    int strokes = 0;
    std::vector<std::pair<int, int>> pending;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            if (seen[index(x, y)] || image.at(x, y) >= kInk) continue;
            // Marked when queued rather than when taken out, so a pixel with several dark
            // neighbours is queued and counted once.
            seen[index(x, y)] = true;
            pending.assign({{x, y}});
            int pixels = 0;
            while (!pending.empty()) {
                const auto [px, py] = pending.back();
                pending.pop_back();
                ++pixels;
                // Diagonal neighbours count as touching, so a thin slanted line stays one stroke.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx, ny = py + dy;
                        if (nx < 0 || ny < 0 || nx >= image.width || ny >= image.height ||
                            seen[index(nx, ny)] || image.at(nx, ny) >= kInk)
                            continue;
                        seen[index(nx, ny)] = true;
                        pending.push_back({nx, ny});
                    }
            }
            strokes += pixels >= least_pixels;
        }
    return strokes;
}

std::string undrawn_characters(const PdfFile& file, const std::string& word) {
    // Characters are counted after decoding, since one of them may take several bytes in UTF-8.
    const std::size_t characters = api::documents::decode_utf8(word).size();
    std::string failures;
    int found = 0;
    for (const PdfWord& placed : file.words()) {
        // Only a word read back exactly as given counts; one with punctuation attached is passed
        // over.
        if (placed.text != word) continue;
        ++found;
        const GreyImage image =
            file.render(placed.page, placed.x_min, placed.y_min, placed.x_max, placed.y_max);
        std::vector<Cell> cells;
        for (std::size_t i = 0; i < characters; ++i) {
            // Each cell ends where the next begins, so rounding leaves no gap: 100 pixels for 3
            // characters give cells of 33, 33 and 34.
            const int left = static_cast<int>(image.width * i / characters);
            const int right = static_cast<int>(image.width * (i + 1) / characters);
            cells.push_back({left, right - left});
        }
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const double ink = middle_ink(image, cells[i]);
            if (ink < kLeastInk)
                failures += fmt::format(
                    "{} on page {}: character {} is blank in its middle "
                    "({:.3f} of it inked)\n",
                    word, placed.page, i + 1, ink);
            for (std::size_t j = i + 1; j < cells.size(); ++j)
                if (const double d = difference(image, cells[i], cells[j]); d < kLeastDifference)
                    failures += fmt::format(
                        "{} on page {}: characters {} and {} look alike "
                        "({:.3f} of their pixels differ)\n",
                        word, placed.page, i + 1, j + 1, d);
        }
    }
    if (found == 0) failures += word + " is not in the document\n";
    return failures;
}

}  // namespace teskar::test
