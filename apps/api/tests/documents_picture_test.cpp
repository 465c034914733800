/*
 * Feeds verify_picture with pictures the support helpers encode and with bytes that are cut,
 * damaged or in another format. What decodes to the end yields its format, size, channels and
 * original bytes, and for PNG and WebP the pixels too; the rest yields an empty result. One test
 * pins the largest pixel count let through, and the last hands verified pictures to picture_png
 * and compares what comes back.
 */
#include <gtest/gtest.h>

#include "app/documents/picture.hpp"
#include "support/test_pictures.hpp"

namespace teskar::test {
namespace {

using api::documents::PictureFormat;
using api::documents::verify_picture;

// channels is the count after decoding, which can differ from what was encoded: the JPEG made from
// one grey channel is expected with 3.
struct Verified {
    const char* name;
    std::string bytes;
    PictureFormat format;
    int width;
    int height;
    int channels;
    bool keeps_pixels;
};

TEST(PictureCheck, DecodesEachFormatCompletely) {
    const std::vector<Verified> cases = {
        {"JPEG colour", jpeg_picture(64, 48), PictureFormat::Jpeg, 64, 48, 3, false},
        {"JPEG of grey pixels", jpeg_picture(10, 7, 1), PictureFormat::Jpeg, 10, 7, 3, false},
        {"PNG grey", png_picture(33, 5, 1), PictureFormat::Png, 33, 5, 1, true},
        {"PNG grey and alpha", png_picture(3, 9, 2), PictureFormat::Png, 3, 9, 2, true},
        {"PNG RGBA", png_picture(20, 20, 4), PictureFormat::Png, 20, 20, 4, true},
        {"WebP", webp_picture(40, 30), PictureFormat::Webp, 40, 30, 3, true},
        {"WebP with alpha", webp_picture(16, 8, true), PictureFormat::Webp, 16, 8, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture = verify_picture(c.bytes);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->format, c.format);
        EXPECT_EQ(picture->width, c.width);
        EXPECT_EQ(picture->height, c.height);
        EXPECT_EQ(picture->channels, c.channels);
        EXPECT_EQ(picture->encoded, c.bytes);
        // PNG and WebP keep one element per channel, so the 33 by 5 grey PNG gives 165; a JPEG
        // leaves pixels empty.
        EXPECT_EQ(picture->pixels.size(),
                  c.keeps_pixels ? std::size_t(c.width) * c.height * c.channels : 0u);
    }
}

TEST(PictureCheck, RefusesWhatDoesNotDecodeCompletely) {
    const std::string jpeg = jpeg_picture(200, 150);
    const std::string png = png_picture(200, 150);
    const std::string webp = webp_picture(200, 150);
    // XOR with a nonzero value changes each of the 64 bytes touched and leaves the length as it
    // was, so only the content can give the damage away.
    std::string bad_png_data = png;
    // Damage inside the compressed image data of the PNG.
    for (std::size_t i = png.size() / 2; i < png.size() / 2 + 64; ++i) bad_png_data[i] ^= 0x5A;
    // A JPEG ends in a two-byte marker, so cutting two bytes removes nothing else, and the picture
    // must still be refused.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"text named .jpg", "This is not a picture at all, only a few words."},
        {"JPEG signature only", "\xFF\xD8\xFF\xE0"},
        {"JPEG cut in half", jpeg.substr(0, jpeg.size() / 2)},
        {"JPEG without its end marker", jpeg.substr(0, jpeg.size() - 2)},
        {"PNG cut in half", png.substr(0, png.size() / 2)},
        {"PNG with damaged data", bad_png_data},
        {"WebP cut in half", webp.substr(0, webp.size() / 2)},
        {"GIF", "GIF89a\x01\x00\x01\x00\x00\x00\x00;"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(verify_picture(bytes));
    }
}

TEST(PictureCheck, PicturesAboveSixtyFourMillionPixelsAreNotVerified) {
    EXPECT_TRUE(verify_picture(jpeg_picture(8000, 8000, 1)));   // exactly 64,000,000
    EXPECT_FALSE(verify_picture(jpeg_picture(8000, 8001, 1)));  // 64,008,000
}

TEST(PictureCheck, WebpBecomesAPngOfTheSamePixels) {
    const auto webp = verify_picture(webp_picture(24, 12, true));
    ASSERT_TRUE(webp);
    const auto png = verify_picture(api::documents::picture_png(*webp));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->format, PictureFormat::Png);
    EXPECT_EQ(png->width, 24);
    EXPECT_EQ(png->height, 12);
    // Alpha has to survive as well: 24 * 12 * 4 = 1152 elements on both sides.
    EXPECT_EQ(png->pixels, webp->pixels);

    // A picture that is already PNG comes back byte for byte.
    const std::string original = png_picture(5, 5);
    EXPECT_EQ(api::documents::picture_png(*verify_picture(original)), original);
}

}  // namespace
}  // namespace teskar::test
