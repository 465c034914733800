#pragma once

#include <string>
#include <string_view>

#include "app/documents/pdf_library.hpp"

// What the PDF writer needs beyond libharu's public calls, from the object layer its
// installed headers declare: objects of our own (embedded fonts) and text operators written
// into a page's content. Every call throws PdfError on failure.
namespace teskar::api::pdf {

class PdfObjects {
  public:
    explicit PdfObjects(HaruDocument& document) : document_(document) {}

    // A new dictionary, written as an object of its own.
    HPDF_Dict object();
    // A new dictionary inside another object.
    HPDF_Dict dictionary();
    // A new stream object holding `bytes`, compressed.
    HPDF_Dict stream(std::string_view bytes);
    HPDF_Array array();

    void add(HPDF_Dict dict, const char* key, void* object);
    void add_name(HPDF_Dict dict, const char* key, const std::string& name);
    void add_number(HPDF_Dict dict, const char* key, double value);
    void add_string(HPDF_Dict dict, const char* key, const std::string& text);
    void push(HPDF_Array array, void* object);
    void push(HPDF_Array array, double value);

    // The name under which `page` refers to `font`, added to its resources on first use.
    std::string font_resource(HPDF_Page page, HPDF_Dict font);
    // Appends `operators` to the page's content; the page must not be inside a text or
    // path object of libharu's own.
    void write_content(HPDF_Page page, std::string_view operators);

  private:
    void require(bool done, const char* what);

    HaruDocument& document_;
};

}  // namespace teskar::api::pdf
