#pragma once

#include <string>

// Picture files made for tests: a colour pattern of the given size.
namespace teskar::test {

// `channels` of the pixels: 1 grey or 3 RGB for JPEG (stb writes colour JPEGs either
// way); 1 to 4 for PNG (2 and 4 with alpha).
std::string jpeg_picture(int width, int height, int channels = 3);
std::string png_picture(int width, int height, int channels = 3);
std::string webp_picture(int width, int height, bool alpha = false);

}  // namespace teskar::test
