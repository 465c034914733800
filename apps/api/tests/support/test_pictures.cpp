/*
 * Produces JPEG, PNG and WebP files in memory, either from a computed pattern or from given
 * pixels, and decodes files back to pixels for comparison. The stb writers hand their output to a
 * callback that collects it in a string, while libwebp returns a buffer that is copied and freed.
 * An EXIF block can be spliced into a finished JPEG byte by byte. Encoder and decoder failures
 * become std::runtime_error.
 */
#include "support/test_pictures.hpp"

#include <stb_image.h>
#include <stb_image_write.h>
#include <webp/encode.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace teskar::test {
namespace {

// Colour channels are gradients modulo 256; alpha runs from 128 to 255, so no pixel is fully
// transparent. With four channels, x=10 and y=20 give red 10+60=70, green 20+40=60, blue 30+20=50
// and alpha 138.
std::vector<unsigned char> pattern(int width, int height, int channels) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                pixels[(static_cast<std::size_t>(y) * width + x) * channels + c] =
                    static_cast<unsigned char>(c == 3 || (c == 1 && channels == 2)
                                                   ? 128 + (x % 128)
                                                   : (x * (c + 1) + y * (3 - c)) % 256);
    return pixels;
}

// stb may call this many times for one picture, so it must append and never replace; context has
// to be the std::string passed to the writer.
void append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
}

// The value 0x0112 becomes the bytes 01 12 in big-endian order and 12 01 in little-endian order.
void put_16(std::string& out, int value, bool big_endian) {
    const char high = static_cast<char>(value >> 8 & 0xFF);
    const char low = static_cast<char>(value & 0xFF);
    out += big_endian ? high : low;
    out += big_endian ? low : high;
}

// The order of the halves has to follow the byte order too: 8 becomes 00 00 00 08 or 08 00 00 00.
void put_32(std::string& out, int value, bool big_endian) {
    put_16(out, big_endian ? value >> 16 : value & 0xFFFF, big_endian);
    put_16(out, big_endian ? value & 0xFFFF : value >> 16, big_endian);
}

}  // namespace

// Pictures with one or two channels repeat the first byte, so alpha never shows up as a colour.
// The coordinates must lie inside the picture, since the index is not checked.
std::vector<int> Pixels::rgb(int x, int y) const {
    const unsigned char* pixel = data.data() + (static_cast<std::size_t>(y) * width + x) * channels;
    return channels < 3 ? std::vector<int>{pixel[0], pixel[0], pixel[0]}
                        : std::vector<int>{pixel[0], pixel[1], pixel[2]};
}

// The channel count passed on is fixed at 3 whatever rgb.channels says, so data must hold width *
// height * 3 bytes.
std::string jpeg_of(const Pixels& rgb) {
    std::string file;
    if (!stbi_write_jpg_to_func(append, &file, rgb.width, rgb.height, 3, rgb.data.data(), 95))
        throw std::runtime_error("Cannot write the test JPEG");
    return file;
}

std::string png_of(const Pixels& pixels) {
    std::string file;
    // The stride is exactly width * channels, so rows must be packed without padding.
    if (!stbi_write_png_to_func(append, &file, pixels.width, pixels.height, pixels.channels,
                                pixels.data.data(), pixels.width * pixels.channels))
        throw std::runtime_error("Cannot write the test PNG");
    return file;
}

std::string with_exif_orientation(const std::string& jpeg, int orientation, bool big_endian) {
    // A TIFF header, then IFD0 holding one entry: Orientation (0x0112), SHORT, one value.
    std::string tiff = big_endian ? "MM" : "II";
    put_16(tiff, 42, big_endian);
    // Offset of IFD0 from the start of the TIFF header: 2 bytes of order mark, 2 of magic number
    // and 4 for this field make 8.
    put_32(tiff, 8, big_endian);
    put_16(tiff, 1, big_endian);
    put_16(tiff, 0x0112, big_endian);
    put_16(tiff, 3, big_endian);
    put_32(tiff, 1, big_endian);
    put_16(tiff, orientation, big_endian);
    // A SHORT fills only the first two of the four value bytes in either byte order; this pads the
    // rest.
    put_16(tiff, 0, big_endian);
    put_32(tiff, 0, big_endian);  // no further IFD
    // The explicit length 6 keeps the two zero bytes, at which a plain C string would end.
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    std::string segment = "\xFF\xE1";
    // JPEG lengths are big-endian whatever order the TIFF part uses, and they count their own two
    // bytes: 6 + 26 bytes of payload give 34.
    put_16(segment, static_cast<int>(payload.size()) + 2, true);
    // The first two bytes are the start-of-image marker, which must stay in front; the new segment
    // goes directly after it.
    return jpeg.substr(0, 2) + segment + payload + jpeg.substr(2);
}

// The final 0 asks stb_image for the file's own channel count, so pixels.channels matches the
// layout of the data.
Pixels decoded(const std::string& file) {
    Pixels pixels;
    unsigned char* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(file.data()),
                                                static_cast<int>(file.size()), &pixels.width,
                                                &pixels.height, &pixels.channels, 0);
    if (!data) throw std::runtime_error("Cannot decode the picture");
    // Copied into the vector so that the decoder's buffer can be released before returning.
    pixels.data.assign(
        data, data + static_cast<std::size_t>(pixels.width) * pixels.height * pixels.channels);
    stbi_image_free(data);
    return pixels;
}

std::string jpeg_picture(int width, int height, int channels) {
    std::string file;
    // The temporary pattern lives until the whole call ends, so the pointer to its data stays
    // valid while stb encodes.
    if (!stbi_write_jpg_to_func(append, &file, width, height, channels,
                                pattern(width, height, channels).data(), 85))
        throw std::runtime_error("Cannot write the test JPEG");
    return file;
}

std::string png_picture(int width, int height, int channels) {
    std::string file;
    if (!stbi_write_png_to_func(append, &file, width, height, channels,
                                pattern(width, height, channels).data(), width * channels))
        throw std::runtime_error("Cannot write the test PNG");
    return file;
}

std::string webp_picture(int width, int height, bool alpha) {
    const int channels = alpha ? 4 : 3;
    const std::vector<unsigned char> pixels = pattern(width, height, channels);
    std::uint8_t* output = nullptr;
    // Encoding is lossy at quality 80, so decoded pixels only come close to the pattern. A size of
    // 0 means failure; otherwise libwebp has allocated output, which must be released with
    // WebPFree.
    const std::size_t size =
        alpha ? WebPEncodeRGBA(pixels.data(), width, height, width * channels, 80, &output)
              : WebPEncodeRGB(pixels.data(), width, height, width * channels, 80, &output);
    if (size == 0) throw std::runtime_error("Cannot write the test WebP");
    std::string file(reinterpret_cast<const char*>(output), size);
    WebPFree(output);
    return file;
}

}  // namespace teskar::test
