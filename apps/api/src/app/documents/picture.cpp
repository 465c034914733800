#include "app/documents/picture.hpp"

#include <stb_image.h>
#include <stb_image_write.h>
#include <webp/decode.h>

#include <memory>
#include <stdexcept>
#include <string_view>

namespace teskar::api::documents {
namespace {

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
constexpr std::string_view kJpegSignature = "\xFF\xD8\xFF";

std::optional<PictureFormat> format_of(std::string_view bytes) {
    if (bytes.starts_with(kPngSignature)) return PictureFormat::Png;
    if (bytes.starts_with(kJpegSignature)) return PictureFormat::Jpeg;
    if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP")
        return PictureFormat::Webp;
    return std::nullopt;
}

bool within_limit(int width, int height) {
    return width > 0 && height > 0 &&
           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <=
               kMaxPicturePixels;
}

struct StbFree {
    void operator()(unsigned char* pixels) const { stbi_image_free(pixels); }
};

struct WebpFree {
    void operator()(std::uint8_t* pixels) const { WebPFree(pixels); }
};

bool decode_with_stb(Picture& picture) {
    const auto* data = reinterpret_cast<const stbi_uc*>(picture.encoded.data());
    const auto size = static_cast<int>(picture.encoded.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(data, size, &width, &height, &channels) ||
        !within_limit(width, height))
        return false;
    picture.width = width;
    picture.height = height;
    picture.channels = channels;
    // A JPEG is decoded in full but only to grey: its pixels are not kept, and skipping
    // the colour conversion saves about two thirds of the time.
    const bool jpeg = picture.format == PictureFormat::Jpeg;
    const std::unique_ptr<unsigned char, StbFree> pixels(
        stbi_load_from_memory(data, size, &width, &height, &channels, jpeg ? 1 : 0));
    if (!pixels) return false;
    if (!jpeg)
        picture.pixels.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(width) *
                                                               static_cast<std::size_t>(height) *
                                                               static_cast<std::size_t>(channels));
    return true;
}

bool decode_with_webp(Picture& picture) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(picture.encoded.data());
    const std::size_t size = picture.encoded.size();
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK ||
        !within_limit(features.width, features.height))
        return false;
    int width = 0;
    int height = 0;
    const int channels = features.has_alpha ? 4 : 3;
    const std::unique_ptr<std::uint8_t, WebpFree> pixels(
        features.has_alpha ? WebPDecodeRGBA(data, size, &width, &height)
                           : WebPDecodeRGB(data, size, &width, &height));
    if (!pixels) return false;
    picture.width = width;
    picture.height = height;
    picture.channels = channels;
    picture.pixels.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(width) *
                                                           static_cast<std::size_t>(height) *
                                                           static_cast<std::size_t>(channels));
    return true;
}

void append_bytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
}

}  // namespace

std::optional<Picture> verify_picture(std::string bytes) {
    const auto format = format_of(bytes);
    // stb_image takes the size as an int.
    if (!format || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    Picture picture;
    picture.format = *format;
    picture.encoded = std::move(bytes);
    const bool decoded =
        *format == PictureFormat::Webp ? decode_with_webp(picture) : decode_with_stb(picture);
    if (!decoded) return std::nullopt;
    return picture;
}

std::string picture_png(const Picture& picture) {
    if (picture.format == PictureFormat::Png) return picture.encoded;
    if (picture.pixels.empty()) throw std::logic_error("A JPEG picture has no PNG form");
    std::string png;
    if (!stbi_write_png_to_func(append_bytes, &png, picture.width, picture.height, picture.channels,
                                picture.pixels.data(), picture.width * picture.channels))
        throw std::runtime_error("Cannot encode the picture as PNG");
    return png;
}

}  // namespace teskar::api::documents
