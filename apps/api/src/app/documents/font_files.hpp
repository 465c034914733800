#pragma once

#include "app/documents/truetype_font.hpp"

// Font files of the system that PDFs embed, read once per process.
namespace teskar::api::documents {

struct FontFile {
    const char* path;
    const char* name;  // PostScript name, for the PDF
};

// The font of `file`, parsed on first use and then shared by every document (it never
// changes); nullptr when the file is missing or holds no usable TrueType font (logged once).
// Safe to call from any thread.
const TrueTypeFont* font_file(const FontFile& file);

}  // namespace teskar::api::documents
