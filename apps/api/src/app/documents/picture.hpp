#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// The one picture check of the PDF and Word documents.
namespace teskar::api::documents {

enum class PictureFormat { Png, Jpeg, Webp };

// Larger pictures are never decoded: a small file could otherwise demand gigabytes.
inline constexpr std::uint64_t kMaxPicturePixels = 64'000'000;

// Pictures are decoded no finer than this at the size they print at.
inline constexpr double kPrintPixelsPerInch = 200;

// The largest size a picture prints at, in points, at its natural size of one point per
// pixel scaled down to fit. A document that prints every picture at one width gives only
// that width.
struct PrintBox {
    double width = std::numeric_limits<double>::infinity();
    double height = std::numeric_limits<double>::infinity();
};

// A picture that decoded completely, upright and reduced to the size it prints at.
struct Picture {
    PictureFormat format = PictureFormat::Png;
    // The natural size: the upright picture in the file's own pixels.
    int width = 0;
    int height = 0;
    // A file to embed as it is: for JPEG pictures always (the uploaded file when it prints
    // as stored, else the printed pixels encoded again); for PNG pictures the uploaded file
    // when it prints as stored; empty otherwise.
    std::string encoded{};
    // The size of the printed pixels (of `encoded` for a JPEG picture).
    int pixel_width = 0;
    int pixel_height = 0;
    // PNG and WebP only: the printed pixels, rows top to bottom, `channels` bytes each
    // (1 grey, 2 grey + alpha, 3 RGB, 4 RGBA).
    int channels = 0;
    std::vector<unsigned char> pixels{};
};

// The verified picture when `bytes` are a PNG (libpng), JPEG (TurboJPEG) or WebP (libwebp)
// that decodes without error; nothing for any other content, a damaged file, or a header
// that announces more than kMaxPicturePixels (then nothing is decoded). A JPEG's EXIF
// orientation is applied. Only as many pixels are kept as printing within `box` at
// kPrintPixelsPerInch needs, and never more than the file has.
std::optional<Picture> verify_picture(std::string bytes, const PrintBox& box = {});

// The picture as a PNG file: a PNG that prints as stored as it is, other pixels encoded
// (word processors do not all read WebP). Not for JPEG pictures.
std::string picture_png(const Picture& picture);

}  // namespace teskar::api::documents
