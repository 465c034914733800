/*
 * Recognises a picture by its leading bytes, has it decoded, and can give the result as a PNG.
 * verify_picture moves the file into a Picture before calling the format's decoder, which reads it
 * from there and fills in the rest; a refusal at any step gives an empty result. The JPEG decoder
 * calls back into within_limit and pixels_to_print.
 */
#include "app/documents/picture.hpp"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>

#include "app/documents/picture_decoding.hpp"

namespace teskar::api::documents {
namespace {

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
constexpr std::string_view kJpegSignature = "\xFF\xD8\xFF";
constexpr double kPointsPerInch = 72;

std::optional<PictureFormat> format_of(std::string_view bytes) {
    if (bytes.starts_with(kPngSignature)) return PictureFormat::Png;
    if (bytes.starts_with(kJpegSignature)) return PictureFormat::Jpeg;
    // Bytes 4 to 7 hold the RIFF length and are skipped. The size test must come first, as substr
    // throws when it starts past the end.
    if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP")
        return PictureFormat::Webp;
    return std::nullopt;
}

void append_bytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
}

}  // namespace

// The sides are widened before multiplying, since 65536 × 65536 would overflow an int.
bool within_limit(int width, int height) {
    return width > 0 && height > 0 &&
           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <=
               kMaxPicturePixels;
}

// For 3000 × 2000 in a box 300 points wide the scale is 0.1, and 300 × 200 points at 200/72 pixels
// per point round up to 834 × 556. A 100-pixel side at scale 1 would come to 278 and is clamped to
// its own 100.
PixelSize pixels_to_print(PixelSize natural, const PrintBox& box) {
    const double scale = std::min({1.0, box.width / natural.width, box.height / natural.height});
    const double pixels_per_point = kPrintPixelsPerInch / kPointsPerInch;
    const auto side = [&](int pixels) {
        return std::clamp(static_cast<int>(std::ceil(pixels * scale * pixels_per_point)), 1,
                          pixels);
    };
    return {side(natural.width), side(natural.height)};
}

std::optional<Picture> verify_picture(std::string bytes, const PrintBox& box) {
    const auto format = format_of(bytes);
    // The decoders take sizes as int.
    if (!format || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    Picture picture;
    picture.format = *format;
    picture.encoded = std::move(bytes);
    bool decoded = false;
    switch (*format) {
        case PictureFormat::Jpeg:
            decoded = decode_jpeg(picture, box);
            break;
        case PictureFormat::Png:
            decoded = decode_png(picture, box);
            break;
        case PictureFormat::Webp:
            decoded = decode_webp(picture, box);
            break;
    }
    if (!decoded) return std::nullopt;
    return picture;
}

std::string picture_png(const Picture& picture) {
    if (picture.format == PictureFormat::Jpeg)
        throw std::logic_error("A JPEG picture has no PNG form");
    if (picture.format == PictureFormat::Png && !picture.encoded.empty()) return picture.encoded;
    std::string png;
    // Rows are packed, so the stride is width times channels.
    if (!stbi_write_png_to_func(append_bytes, &png, picture.pixel_width, picture.pixel_height,
                                picture.channels, picture.pixels.data(),
                                picture.pixel_width * picture.channels))
        throw std::runtime_error("Cannot encode the picture as PNG");
    return png;
}

}  // namespace teskar::api::documents
