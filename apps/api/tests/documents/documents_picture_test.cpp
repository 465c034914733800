/*
 * Runs generated pictures through `verify_picture` and checks what comes out. A JPEG or PNG that
 * needs no reduction keeps its own bytes in `encoded`; a WebP is held as raw `pixels`, which
 * `picture_png` turns into a PNG file. The tests take in turn complete decoding, refusal of broken
 * input, the limit on pixels, reduction to the size a `PrintBox` needs, and the way back through
 * PNG. `width` and `height` stay those of the source, while `pixel_width` and `pixel_height` tell
 * what is left after a reduction.
 */
#include <gtest/gtest.h>

#include "app/documents/picture.hpp"
#include "support/test_pictures.hpp"

namespace teskar::test {
namespace {

using api::documents::PictureFormat;
using api::documents::PrintBox;
using api::documents::verify_picture;

// A PNG whose header announces `width` x `height`: its IHDR changed, its checksum made again.
std::string png_claiming(int width, int height) {
    std::string png = png_picture(4, 4);
    // PNG integers are big-endian, so the highest byte goes first: 8000 is written as 00 00 1F 40.
    const auto put = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>(value >> (24 - 8 * i));
    };
    put(16, static_cast<std::uint32_t>(width));
    put(20, static_cast<std::uint32_t>(height));
    // A PNG chunk's checksum covers its type and data but not its length. Without a matching one,
    // a refusal could come from the checksum and prove nothing about the size.
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 12; i < 29; ++i) {  // "IHDR" and its 13 bytes
        crc ^= static_cast<unsigned char>(png[i]);
        for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (crc & 1 ? 0xEDB88320 : 0);
    }
    // The CRC is stored inverted, straight after the 13 header bytes: 12 + 4 + 13 = 29.
    put(29, ~crc);
    return png;
}

struct Verified {
    const char* name;
    std::string bytes;
    PictureFormat format;
    int width;
    int height;
    // 0 for a JPEG, whose pixels are not handed out even though they were decoded.
    int channels;
    bool keeps_pixels;
};

TEST(PictureCheck, DecodesEachFormatCompletely) {
    const std::vector<Verified> cases = {
        {"JPEG colour", jpeg_picture(64, 48), PictureFormat::Jpeg, 64, 48, 0, false},
        {"JPEG of grey pixels", jpeg_picture(10, 7, 1), PictureFormat::Jpeg, 10, 7, 0, false},
        {"PNG grey", png_picture(33, 5, 1), PictureFormat::Png, 33, 5, 1, true},
        {"PNG grey and alpha", png_picture(3, 9, 2), PictureFormat::Png, 3, 9, 2, true},
        {"PNG RGBA", png_picture(20, 20, 4), PictureFormat::Png, 20, 20, 4, true},
        {"WebP", webp_picture(40, 30), PictureFormat::Webp, 40, 30, 3, true},
        {"WebP with alpha", webp_picture(16, 8, true), PictureFormat::Webp, 16, 8, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture = verify_picture(c.bytes);
        // Ends the whole test, not just this case, since the lines below dereference the result.
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->format, c.format);
        EXPECT_EQ(picture->width, c.width);
        EXPECT_EQ(picture->height, c.height);
        EXPECT_EQ(picture->pixel_width, c.width);
        EXPECT_EQ(picture->pixel_height, c.height);
        EXPECT_EQ(picture->channels, c.channels);
        EXPECT_EQ(picture->encoded, c.format == PictureFormat::Webp ? "" : c.bytes);
        // 33 x 5 grey pixels make 165 bytes. Widening the first factor makes the whole product a
        // `std::size_t`.
        EXPECT_EQ(picture->pixels.size(),
                  c.keeps_pixels ? std::size_t(c.width) * c.height * c.channels : 0u);
    }
}

TEST(PictureCheck, RefusesWhatDoesNotDecodeCompletely) {
    const std::string jpeg = jpeg_picture(200, 150);
    const std::string png = png_picture(200, 150);
    const std::string webp = webp_picture(200, 150);
    // A copy, so that `png` stays whole for the case that cuts it. XOR with a value other than
    // zero changes every byte it touches.
    std::string bad_png_data = png;
    // Damage inside the compressed image data of the PNG.
    for (std::size_t i = png.size() / 2; i < png.size() / 2 + 64; ++i) bad_png_data[i] ^= 0x5A;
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
    // The header alone decides: these hold no pixels beyond the first few.
    EXPECT_FALSE(verify_picture(png_claiming(8000, 8001)));
    // A small print box does not lift the limit, although the reduced picture would be tiny.
    EXPECT_FALSE(verify_picture(png_claiming(8000, 8001), PrintBox{100, 100}));
    // Five rows announced over data for four: the size is far below the limit, so only decoding to
    // the end can refuse it.
    EXPECT_FALSE(verify_picture(png_claiming(4, 4 + 1)));  // the rows run out
    // The same rewriting with the true size passes, which shows that `png_claiming` leaves a valid
    // file.
    EXPECT_TRUE(verify_picture(png_claiming(4, 4)));
}

TEST(PictureCheck, KeepsOnlyThePixelsThatPrintingNeeds) {
    const PrintBox pdf{6.8 * 72, 4.6 * 72};
    // With no height given, only the width limits the print, as the WebP case shows: 6.2 in x 200
    // = 1240 wide and 620 high.
    const PrintBox word{.width = 6.2 * 72};
    const std::string photo = jpeg_picture(4000, 3000);
    struct Case {
        const char* name;
        std::string bytes;
        PrintBox box;
        int pixel_width;  // 200 per inch printed, or the next size the decoder makes
        int pixel_height;
        bool as_stored;
    };
    // The grey JPEG fits 4.6 in square and wants 920 x 920: 4/8 of 1600 is 800, too few, so 5/8
    // gives 1000. For the wide PNG, 3400 / 1360 is 2.5, and the block size is the whole number
    // below it. The small pictures have fewer pixels than wanted and are never enlarged.
    const std::vector<Case> cases = {
        // 6.13 in x 4.6 in wants 1227 x 920; the decoder scales by eighths: 3/8.
        {"JPEG printed in the PDF", photo, pdf, 1500, 1125, false},
        // 6.2 in wide wants 1240 x 930: 3/8 again.
        {"JPEG printed in Word", photo, word, 1500, 1125, false},
        {"JPEG of grey pixels", jpeg_picture(1600, 1600, 1), pdf, 1000, 1000, false},
        // 6.8 in x 0.4 in wants 1360 x 80: blocks of 2 x 2.
        {"wide PNG", png_picture(3400, 200, 4), pdf, 1700, 100, false},
        {"WebP", webp_picture(3000, 1500, true), word, 1240, 620, false},
        {"small JPEG", jpeg_picture(300, 200), pdf, 300, 200, true},
        {"small PNG", png_picture(300, 200), pdf, 300, 200, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture = verify_picture(c.bytes, c.box);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->pixel_width, c.pixel_width);
        EXPECT_EQ(picture->pixel_height, c.pixel_height);
        EXPECT_EQ(picture->encoded == c.bytes, c.as_stored);
        if (picture->format == PictureFormat::Jpeg) {
            // The file to embed is decoded again, since the reported size alone would not show
            // that the JPEG itself was made smaller.
            const Pixels embedded = decoded(picture->encoded);
            EXPECT_EQ(embedded.width, c.pixel_width);
            EXPECT_EQ(embedded.height, c.pixel_height);
        } else {
            EXPECT_EQ(picture->pixels.size(),
                      std::size_t(c.pixel_width) * c.pixel_height * std::size_t(picture->channels));
            const Pixels png = decoded(api::documents::picture_png(*picture));
            EXPECT_EQ(png.width, c.pixel_width);
            EXPECT_EQ(png.height, c.pixel_height);
        }
    }
}

TEST(PictureCheck, ReducedPngPixelsAverageTheirBlocks) {
    // Black and white columns, an odd count: 1000 x 2 blocks of one black and one white
    // pixel, and a last block of one black column.
    Pixels stripes{.width = 2001, .height = 20, .channels = 1};
    for (int y = 0; y < stripes.height; ++y)
        for (int x = 0; x < stripes.width; ++x) stripes.data.push_back(x % 2 ? 255 : 0);
    // 360 points wide wants 1000 pixels.
    const auto picture = verify_picture(png_of(stripes), PrintBox{.width = 360});
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->pixel_width, 1001);
    ASSERT_EQ(picture->pixel_height, 10);
    // The source size survives the reduction; only the pixel size changes.
    EXPECT_EQ(picture->width, 2001);
    for (int y = 0; y < 10; ++y) {
        // The mean of 0 and 255 is 127.5, rounded up to 128.
        for (int x = 0; x < 1000; ++x) ASSERT_EQ(picture->pixels[y * 1001 + x], 128) << x;
        // Column 2000 is even and so black. Its block has no second column, and the mean is taken
        // over what is there.
        EXPECT_EQ(picture->pixels[y * 1001 + 1000], 0);
    }
}

TEST(PictureCheck, WebpBecomesAPngOfTheSamePixels) {
    const auto webp = verify_picture(webp_picture(24, 12, true));
    ASSERT_TRUE(webp);
    const auto png = verify_picture(api::documents::picture_png(*webp));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->format, PictureFormat::Png);
    EXPECT_EQ(png->width, 24);
    EXPECT_EQ(png->height, 12);
    // Compared with the decoded WebP and not with the picture it was made from, so any loss in
    // WebP's own coding does not matter here.
    EXPECT_EQ(png->pixels, webp->pixels);

    const std::string original = png_picture(5, 5);
    // A picture that came in as PNG is given back byte for byte.
    EXPECT_EQ(api::documents::picture_png(*verify_picture(original)), original);
}

}  // namespace
}  // namespace teskar::test
