#pragma once

#include <cstdint>
#include <vector>

// Pictures made smaller row by row, so a large one is never held whole.
namespace teskar::api::documents {

// Averages each `factor` × `factor` block of the rows given to it into one pixel.
class RowReduction {
  public:
    RowReduction(int width, int height, int channels, int factor);

    // The next row of the source, `width` × `channels` bytes.
    void add_row(const unsigned char* row);

    int width() const { return width_; }
    int height() const { return height_; }
    // The reduced pixels, complete once every source row was added.
    std::vector<unsigned char>& pixels() { return pixels_; }

  private:
    void emit_row();

    int source_width_;
    int source_height_;
    int channels_;
    int factor_;
    int width_;
    int height_;
    int rows_in_block_ = 0;
    int rows_done_ = 0;
    std::vector<std::uint32_t> sums_;
    std::vector<unsigned char> pixels_;
};

}  // namespace teskar::api::documents
