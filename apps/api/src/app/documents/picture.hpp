#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The one picture check of the PDF and Word documents.
namespace teskar::api::documents {

enum class PictureFormat { Png, Jpeg, Webp };

// Larger pictures are never decoded: a small file could otherwise demand gigabytes.
inline constexpr std::uint64_t kMaxPicturePixels = 64'000'000;

// A picture that decoded completely.
struct Picture {
    PictureFormat format = PictureFormat::Png;
    std::string encoded{};  // the file's bytes
    int width = 0;          // pixels
    int height = 0;
    // PNG and WebP only (JPEG files are embedded as they are): the decoded pixels, rows
    // top to bottom, `channels` bytes each (1 grey, 2 grey + alpha, 3 RGB, 4 RGBA).
    int channels = 0;
    std::vector<unsigned char> pixels{};
};

// The verified picture when `bytes` are a PNG or JPEG (stb_image) or WebP (libwebp) that
// decodes without error; nothing for any other content, a damaged file, or a header that
// announces more than kMaxPicturePixels (then nothing is decoded).
std::optional<Picture> verify_picture(std::string bytes);

// The picture as a PNG file: a PNG as it is, a WebP re-encoded (word processors do not
// all read WebP). Not for JPEG pictures.
std::string picture_png(const Picture& picture);

}  // namespace teskar::api::documents
