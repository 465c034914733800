/*
 * Decodes a JPEG completely to prove it sound, and replaces it with a smaller or upright one where
 * needed. The header gives the size, the EXIF orientation and the box give the pixels wanted, and
 * from these comes the decoder's scaling factor. A file that needs neither turning nor shrinking
 * keeps its own bytes; otherwise the pixels are converted, turned and encoded again. On failure
 * the Picture may be partly filled, and verify_picture discards it.
 */
#include <turbojpeg.h>

#include <memory>
#include <utility>

#include "app/documents/picture_decoding.hpp"
#include "app/documents/picture_orientation.hpp"

namespace teskar::api::documents {
namespace {

constexpr int kJpegQuality = 90;

struct TjDestroy {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjDestroy>;

struct TjFree {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

// The smallest of the decoder's scaling factors that still gives `wanted`, at most 1/1.
tjscalingfactor decoding_scale(int width, int height, PixelSize wanted) {
    // For a 4000 × 3000 file and 834 × 625 wanted, 1/4 gives 1000 × 750 and is taken, while 1/8
    // gives 500 × 375 and is too small. Fractions are compared by cross-multiplying, which keeps
    // to integers. With no factor list the result stays 1/1.
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    tjscalingfactor best{1, 1};
    for (int i = 0; factors && i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num > f.denom || TJSCALED(width, f) < wanted.width ||
            TJSCALED(height, f) < wanted.height)
            continue;
        if (f.num * best.denom < best.num * f.denom) best = f;
    }
    return best;
}

// Adobe's CMYK JPEGs store the inks inverted, so each colour is ink times black.
std::vector<unsigned char> rgb_of_cmyk(const std::vector<unsigned char>& cmyk) {
    // With inverted inks 255 means no ink, so 255 for both colour and black gives white. Adding
    // 127 rounds the division to the nearest value: 200 with black 128 gives 100.
    std::vector<unsigned char> rgb(cmyk.size() / 4 * 3);
    for (std::size_t i = 0, o = 0; i + 3 < cmyk.size(); i += 4, o += 3)
        for (std::size_t c = 0; c < 3; ++c)
            rgb[o + c] = static_cast<unsigned char>((cmyk[i + c] * cmyk[i + 3] + 127) / 255);
    return rgb;
}

std::optional<std::string> encoded_jpeg(const std::vector<unsigned char>& pixels, int width,
                                        int height, bool grey) {
    const TjHandle encoder(tjInitCompress());
    if (!encoder) return std::nullopt;
    // A null buffer makes TurboJPEG allocate the output itself, so it has to be released with
    // tjFree.
    unsigned char* output = nullptr;
    unsigned long size = 0;
    const int failed =
        tjCompress2(encoder.get(), pixels.data(), width, 0, height, grey ? TJPF_GRAY : TJPF_RGB,
                    &output, &size, grey ? TJSAMP_GRAY : TJSAMP_420, kJpegQuality, 0);
    // Takes ownership before the result is tested, so the buffer is freed on failure too.
    const std::unique_ptr<unsigned char, TjFree> owned(output);
    if (failed) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(output), size);
}

}  // namespace

bool decode_jpeg(Picture& picture, const PrintBox& box) {
    const TjHandle decoder(tjInitDecompress());
    if (!decoder) return false;
    const auto* data = reinterpret_cast<const unsigned char*>(picture.encoded.data());
    const auto size = static_cast<unsigned long>(picture.encoded.size());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colours = 0;
    // The limit is checked on the header alone, before the pixel buffer is sized from these
    // numbers.
    if (tjDecompressHeader3(decoder.get(), data, size, &width, &height, &subsampling, &colours) !=
            0 ||
        !within_limit(width, height))
        return false;
    const int orientation = exif_orientation(picture.encoded);
    const bool swapped = swaps_sides(orientation);
    picture.width = swapped ? height : width;
    picture.height = swapped ? width : height;
    PixelSize wanted = pixels_to_print({picture.width, picture.height}, box);
    // The wanted size was worked out for the upright picture; the scaling factor applies to the
    // stored sides, so it is turned back.
    if (swapped) std::swap(wanted.width, wanted.height);

    const tjscalingfactor scale = decoding_scale(width, height, wanted);
    const bool as_stored = orientation == 1 && scale.num == scale.denom;
    const bool cmyk = colours == TJCS_CMYK || colours == TJCS_YCCK;
    // TurboJPEG does not convert CMYK or YCCK to grey, so such files are decoded as CMYK even when
    // the pixels serve only as a check.
    const bool grey = colours == TJCS_GRAY || (as_stored && !cmyk);
    const int format = cmyk ? TJPF_CMYK : grey ? TJPF_GRAY : TJPF_RGB;
    const int decoded_width = TJSCALED(width, scale);
    const int decoded_height = TJSCALED(height, scale);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(decoded_width) *
                                      static_cast<std::size_t>(decoded_height) *
                                      static_cast<std::size_t>(tjPixelSize[format]));
    // Any warning counts as damage too: a file cut short decodes with one. Progressive
    // files with more scans than any camera writes are refused.
    if (tjDecompress2(decoder.get(), data, size, pixels.data(), decoded_width, 0, decoded_height,
                      format, TJFLAG_LIMITSCANS) != 0)
        return false;
    // A JPEG that prints as stored is embedded as it is; its pixels were decoded only to
    // check it, to grey as that is quickest.
    picture.pixel_width = decoded_width;
    picture.pixel_height = decoded_height;
    if (as_stored) return true;
    // Conversion comes before turning, because upright is told three channels for these pixels,
    // not four.
    if (cmyk) pixels = rgb_of_cmyk(pixels);
    const int channels = grey ? 1 : 3;
    // The pixel sizes are passed by reference and come back swapped for a quarter turn, ready for
    // the encoder.
    pixels = upright(pixels, picture.pixel_width, picture.pixel_height, channels, orientation);
    std::optional<std::string> encoded =
        encoded_jpeg(pixels, picture.pixel_width, picture.pixel_height, grey);
    if (!encoded) return false;
    // The new file carries no EXIF orientation, so a viewer will not turn the picture a second
    // time. Replacing the bytes also invalidates `data`, which is no longer needed here.
    picture.encoded = std::move(*encoded);
    return true;
}

}  // namespace teskar::api::documents
