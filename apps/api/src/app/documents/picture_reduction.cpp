/*
 * Shrinks a picture by averaging square blocks while its rows arrive from top to bottom. add_row
 * adds each row to one running sum per output column and channel; emit_row turns the sums into
 * pixels once a block of rows is full or the source ends.
 */
#include "app/documents/picture_reduction.hpp"

#include <algorithm>
#include <cstddef>

namespace teskar::api::documents {

// Sizes round up so that a partial block at the right or bottom edge still gives a pixel: 10
// columns by 4 give (10 + 3) / 4 = 3.
RowReduction::RowReduction(int width, int height, int channels, int factor)
    : source_width_(width),
      source_height_(height),
      channels_(channels),
      factor_(factor),
      width_((width + factor - 1) / factor),
      height_((height + factor - 1) / factor),
      sums_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(channels)) {
    pixels_.reserve(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) *
                    static_cast<std::size_t>(channels));
}

void RowReduction::add_row(const unsigned char* row) {
    const auto channels = static_cast<std::size_t>(channels_);
    const unsigned char* pixel = row;
    std::uint32_t* sum = sums_.data();
    for (int x = 0; x < source_width_; x += factor_, sum += channels) {
        const int columns = std::min(factor_, source_width_ - x);
        for (int i = 0; i < columns; ++i, pixel += channels)
            for (std::size_t c = 0; c < channels; ++c) sum[c] += pixel[c];
    }
    ++rows_in_block_;
    ++rows_done_;
    if (rows_in_block_ == factor_ || rows_done_ == source_height_) emit_row();
}

void RowReduction::emit_row() {
    const auto channels = static_cast<std::size_t>(channels_);
    for (int x = 0; x < width_; ++x) {
        const int columns = std::min(factor_, source_width_ - x * factor_);
        // Edge blocks divide by the pixels they really hold. Adding half the count rounds to
        // nearest: a sum of 7 over 4 pixels gives (7 + 2) / 4 = 2.
        const auto count = static_cast<std::uint32_t>(columns * rows_in_block_);
        for (std::size_t c = 0; c < channels; ++c) {
            std::uint32_t& sum = sums_[static_cast<std::size_t>(x) * channels + c];
            pixels_.push_back(static_cast<unsigned char>((sum + count / 2) / count));
            sum = 0;
        }
    }
    rows_in_block_ = 0;
}

}  // namespace teskar::api::documents
