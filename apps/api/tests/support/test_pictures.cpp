#include "support/test_pictures.hpp"

#include <stb_image_write.h>
#include <webp/encode.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace teskar::test {
namespace {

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

void append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
}

}  // namespace

std::string jpeg_picture(int width, int height, int channels) {
    std::string file;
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
    const std::size_t size =
        alpha ? WebPEncodeRGBA(pixels.data(), width, height, width * channels, 80, &output)
              : WebPEncodeRGB(pixels.data(), width, height, width * channels, 80, &output);
    if (size == 0) throw std::runtime_error("Cannot write the test WebP");
    std::string file(reinterpret_cast<const char*>(output), size);
    WebPFree(output);
    return file;
}

}  // namespace teskar::test
