/*
 * Reads the EXIF orientation of a JPEG and rearranges decoded pixels so that the picture stands
 * upright. The orientation is a number from 1 to 8, with 1 meaning as stored, which is also the
 * answer when the tag is absent or unusable. Turning walks the upright picture pixel by pixel and
 * looks up where each one was stored.
 */
#include "app/documents/picture_orientation.hpp"

#include <libexif/exif-data.h>

#include <cstddef>
#include <memory>
#include <utility>

namespace teskar::api::documents {
namespace {

struct ExifUnref {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

// The stored position of the upright pixel (x, y) of a stored picture of `width` ×
// `height`.
std::pair<int, int> stored_position(int x, int y, int width, int height, int orientation) {
    // Orientations 5 to 8 exchange the axes, so x picks a stored row. With 6 and a stored picture
    // of 4 × 3, upright (0, 0) comes from (0, 2), the bottom left corner.
    switch (orientation) {
        case 2:
            return {width - 1 - x, y};
        case 3:
            return {width - 1 - x, height - 1 - y};
        case 4:
            return {x, height - 1 - y};
        case 5:
            return {y, x};
        case 6:
            return {y, height - 1 - x};
        case 7:
            return {width - 1 - y, height - 1 - x};
        case 8:
            return {width - 1 - y, x};
        default:
            return {x, y};
    }
}

}  // namespace

int exif_orientation(std::string_view jpeg) {
    const std::unique_ptr<ExifData, ExifUnref> data(exif_data_new());
    if (!data) return 1;
    // The tags as stored: nothing added or corrected.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data.get(), reinterpret_cast<const unsigned char*>(jpeg.data()),
                        static_cast<unsigned int>(jpeg.size()));
    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    // Exactly one SHORT is required, since exif_get_short reads two bytes from the entry. The
    // entry belongs to `data` and is not released here.
    if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components != 1 || !entry->data)
        return 1;
    // EXIF numbers may be stored in either byte order, which the file itself declares.
    const int value = exif_get_short(entry->data, exif_data_get_byte_order(data.get()));
    return value >= 1 && value <= 8 ? value : 1;
}

std::vector<unsigned char> upright(const std::vector<unsigned char>& stored, int& width,
                                   int& height, int channels, int orientation) {
    // swaps_sides has to agree with the cases of stored_position that exchange x and y; otherwise
    // the lookup would leave the stored picture.
    const int upright_width = swaps_sides(orientation) ? height : width;
    const int upright_height = swaps_sides(orientation) ? width : height;
    const auto size = static_cast<std::size_t>(channels);
    std::vector<unsigned char> turned(stored.size());
    for (int y = 0; y < upright_height; ++y)
        for (int x = 0; x < upright_width; ++x) {
            const auto [sx, sy] = stored_position(x, y, width, height, orientation);
            const unsigned char* from =
                stored.data() + (static_cast<std::size_t>(sy) * static_cast<std::size_t>(width) +
                                 static_cast<std::size_t>(sx)) *
                                    size;
            unsigned char* to = turned.data() + (static_cast<std::size_t>(y) *
                                                     static_cast<std::size_t>(upright_width) +
                                                 static_cast<std::size_t>(x)) *
                                                    size;
            std::copy(from, from + size, to);
        }
    // The caller's sizes change only now, because the loop needs the stored width and height
    // throughout.
    width = upright_width;
    height = upright_height;
    return turned;
}

}  // namespace teskar::api::documents
