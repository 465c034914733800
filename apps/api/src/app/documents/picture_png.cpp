/*
 * Decodes a PNG into 8-bit pixels, shrunk by a whole factor while it is read if the print box
 * needs fewer. decode_png takes the header into a Layout, then feeds rows to a RowReduction,
 * either one at a time or, for interlaced files, from a buffer of the whole picture. libpng pulls
 * its bytes through read_from, and each function that reads sets its own setjmp target, so a
 * libpng error ends as a false return.
 */
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "app/documents/picture_decoding.hpp"
#include "app/documents/picture_reduction.hpp"

namespace teskar::api::documents {
namespace {

struct Source {
    const unsigned char* data;
    std::size_t size;
    std::size_t at = 0;
};

// `at` never passes `size`, so the subtraction cannot wrap. png_error does not return, so the copy
// runs only when all `length` bytes are there.
void read_from(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (source->size - source->at < length) png_error(png, "The PNG ends early");
    std::memcpy(out, source->data + source->at, length);
    source->at += length;
}

// The 1 becomes the result of setjmp in the reading function, which then returns false.
void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_warning(png_structp, png_const_charp) {}

struct PngRead {
    PngRead() {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
        if (png) info = png_create_info_struct(png);
    }
    // libpng accepts null pointers here, so a pair that was only half created is released too.
    ~PngRead() { png_destroy_read_struct(&png, &info, nullptr); }
    PngRead(const PngRead&) = delete;
    PngRead& operator=(const PngRead&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
};

struct Layout {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::size_t row_bytes = 0;
    bool interlaced = false;
};

// libpng leaves by longjmp on errors, so the functions below own nothing themselves.

// Reads the header and sets up 8-bit grey, grey + alpha, RGB or RGBA rows.
bool read_layout(PngRead& read, Source& source, Layout& layout) {
    if (setjmp(png_jmpbuf(read.png))) return false;
    png_set_read_fn(read.png, &source, read_from);
    png_read_info(read.png, read.info);
    png_set_expand(read.png);
    png_set_strip_16(read.png);
    // libpng answers seven passes for an interlaced file and one otherwise; it must be asked
    // before png_read_update_info.
    layout.interlaced = png_set_interlace_handling(read.png) > 1;
    // From here on the queries describe the converted rows: a palette file reports 3 channels, or
    // 4 with transparency.
    png_read_update_info(read.png, read.info);
    layout.width = static_cast<int>(png_get_image_width(read.png, read.info));
    layout.height = static_cast<int>(png_get_image_height(read.png, read.info));
    layout.channels = png_get_channels(read.png, read.info);
    layout.row_bytes = png_get_rowbytes(read.png, read.info);
    return true;
}

bool read_rows(PngRead& read, const Layout& layout, unsigned char* row, RowReduction& reduction) {
    if (setjmp(png_jmpbuf(read.png))) return false;
    for (int y = 0; y < layout.height; ++y) {
        png_read_row(read.png, row, nullptr);
        reduction.add_row(row);
    }
    return true;
}

bool read_whole(PngRead& read, png_bytepp rows) {
    if (setjmp(png_jmpbuf(read.png))) return false;
    png_read_image(read.png, rows);
    return true;
}

// Interlaced rows come in seven passes over the whole picture, which is read whole first.
bool read_interlaced(PngRead& read, const Layout& layout, RowReduction& reduction) {
    std::vector<unsigned char> pixels(layout.row_bytes * static_cast<std::size_t>(layout.height));
    std::vector<png_bytep> rows(static_cast<std::size_t>(layout.height));
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = pixels.data() + y * layout.row_bytes;
    // The jump target lies inside read_whole, so an error never jumps over the destructors of the
    // two vectors here.
    if (!read_whole(read, rows.data())) return false;
    for (png_bytep row : rows) reduction.add_row(row);
    return true;
}

}  // namespace

bool decode_png(Picture& picture, const PrintBox& box) {
    Source source{reinterpret_cast<const unsigned char*>(picture.encoded.data()),
                  picture.encoded.size()};
    PngRead read;
    Layout layout;
    if (!read.png || !read.info || !read_layout(read, source, layout) ||
        !within_limit(layout.width, layout.height))
        return false;
    picture.width = layout.width;
    picture.height = layout.height;
    picture.channels = layout.channels;
    const PixelSize wanted = pixels_to_print({layout.width, layout.height}, box);
    // The smaller ratio, rounded down, keeps both sides at least as large as wanted: 3000 × 2000
    // for 1000 × 600 gives min(3, 3) = 3, a picture of 1000 × 667.
    const int factor =
        std::max(1, std::min(layout.width / wanted.width, layout.height / wanted.height));
    RowReduction reduction(layout.width, layout.height, layout.channels, factor);
    std::vector<unsigned char> row(layout.row_bytes);
    const bool read_all = layout.interlaced ? read_interlaced(read, layout, reduction)
                                            : read_rows(read, layout, row.data(), reduction);
    if (!read_all) return false;
    picture.pixel_width = reduction.width();
    picture.pixel_height = reduction.height();
    picture.pixels = std::move(reduction.pixels());
    // `source` points into these bytes, so they are dropped only after the last row was read. With
    // factor 1 they stay.
    if (factor > 1) picture.encoded.clear();
    return true;
}

}  // namespace teskar::api::documents
