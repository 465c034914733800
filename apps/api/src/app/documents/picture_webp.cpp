/*
 * Decodes a WebP straight to the size the print box asks for, with libwebp doing the scaling. The
 * header is checked against the size limit before the pixel buffer is allocated, and the picture
 * gets its pixels only when decoding succeeded.
 */
#include <webp/decode.h>

#include <vector>

#include "app/documents/picture_decoding.hpp"

namespace teskar::api::documents {

bool decode_webp(Picture& picture, const PrintBox& box) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(picture.encoded.data());
    const std::size_t size = picture.encoded.size();
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config) ||
        WebPGetFeatures(data, size, &config.input) != VP8_STATUS_OK ||
        !within_limit(config.input.width, config.input.height))
        return false;
    picture.width = config.input.width;
    picture.height = config.input.height;
    picture.channels = config.input.has_alpha ? 4 : 3;
    const PixelSize wanted = pixels_to_print({picture.width, picture.height}, box);
    // The decoder scales as it goes, into the picture's own pixels.
    config.options.use_scaling = 1;
    config.options.scaled_width = wanted.width;
    config.options.scaled_height = wanted.height;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(wanted.width) *
                                      static_cast<std::size_t>(wanted.height) *
                                      static_cast<std::size_t>(picture.channels));
    // The colour mode must agree with `channels`, since the buffer and stride are sized from it:
    // 200 pixels with alpha take 800 bytes a row.
    config.output.colorspace = config.input.has_alpha ? MODE_RGBA : MODE_RGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels.data();
    config.output.u.RGBA.stride = wanted.width * picture.channels;
    config.output.u.RGBA.size = pixels.size();
    const bool decoded = WebPDecode(data, size, &config) == VP8_STATUS_OK;
    // With external memory this leaves `pixels` alone, so the vector can still be moved into the
    // picture.
    WebPFreeDecBuffer(&config.output);
    if (!decoded) return false;
    picture.pixel_width = wanted.width;
    picture.pixel_height = wanted.height;
    picture.pixels = std::move(pixels);
    // `data` points into these bytes, so they can go only after decoding.
    picture.encoded.clear();
    return true;
}

}  // namespace teskar::api::documents
