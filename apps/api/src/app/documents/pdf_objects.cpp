/*
 * Wraps the object layer of libharu so that each failure becomes a PdfError. Callers create
 * dictionaries, arrays and streams here, fill them with the add and push calls, and link them into
 * the document; write_content puts ready-made operators into a page. The calls share one document,
 * whose memory manager and cross-reference table hold what is created.
 */
#include "app/documents/pdf_objects.hpp"

#include <hpdf_doc.h>
#include <hpdf_objects.h>
#include <hpdf_pages.h>

#include <cmath>

namespace teskar::api::pdf {
namespace {

// The bound keeps the cast to a 32-bit integer defined. Infinity fails the bound and NaN fails the
// comparison with itself, so both count as not whole.
bool whole(double value) { return value == std::trunc(value) && std::abs(value) < 2147483647.0; }

}  // namespace

void PdfObjects::require(bool done, const char* what) {
    if (done) return;
    // Clears the library's error state before throwing.
    HPDF_ResetError(document_.get());
    throw PdfError(std::string("Cannot ") + what + " in the PDF");
}

HPDF_Dict PdfObjects::object() {
    const HPDF_Doc doc = document_.get();
    HPDF_Dict dict = HPDF_Dict_New(doc->mmgr);
    // Registering in the cross-reference table gives the dictionary an object number, so several
    // other objects can refer to it.
    require(dict && HPDF_Xref_Add(doc->xref, dict) == HPDF_OK, "add an object");
    return dict;
}

HPDF_Dict PdfObjects::dictionary() {
    // Not registered in the cross-reference table, so it has to be added to another object to be
    // written at all.
    HPDF_Dict dict = HPDF_Dict_New(document_.get()->mmgr);
    require(dict != nullptr, "add a dictionary");
    return dict;
}

HPDF_Dict PdfObjects::stream(std::string_view bytes) {
    const HPDF_Doc doc = document_.get();
    // This call registers the stream in the cross-reference table itself, so no HPDF_Xref_Add
    // follows as in object().
    HPDF_Dict dict = HPDF_DictStream_New(doc->mmgr, doc->xref);
    require(dict != nullptr, "add a stream");
    // Only marks the stream for compression when the document is saved; the bytes written below
    // are the uncompressed ones.
    dict->filter = HPDF_STREAM_FILTER_FLATE_DECODE;
    require(HPDF_Stream_Write(dict->stream, reinterpret_cast<const HPDF_BYTE*>(bytes.data()),
                              static_cast<HPDF_UINT>(bytes.size())) == HPDF_OK,
            "write a stream");
    return dict;
}

HPDF_Array PdfObjects::array() {
    HPDF_Array array = HPDF_Array_New(document_.get()->mmgr);
    require(array != nullptr, "add an array");
    return array;
}

void PdfObjects::add(HPDF_Dict dict, const char* key, void* object) {
    require(HPDF_Dict_Add(dict, key, object) == HPDF_OK, "add an entry");
}

void PdfObjects::add_name(HPDF_Dict dict, const char* key, const std::string& name) {
    require(HPDF_Dict_AddName(dict, key, name.c_str()) == HPDF_OK, "add a name");
}

void PdfObjects::add_number(HPDF_Dict dict, const char* key, double value) {
    // Whole values are written as integers, such as 500 for 500.0, and others as reals.
    const HPDF_STATUS status = whole(value)
                                   ? HPDF_Dict_AddNumber(dict, key, static_cast<HPDF_INT32>(value))
                                   : HPDF_Dict_AddReal(dict, key, static_cast<HPDF_REAL>(value));
    require(status == HPDF_OK, "add a number");
}

void PdfObjects::add_string(HPDF_Dict dict, const char* key, const std::string& text) {
    // Passed as a C string, so text ends at its first zero byte. Without an encoder the bytes are
    // taken as they are.
    HPDF_String string = HPDF_String_New(document_.get()->mmgr, text.c_str(), nullptr);
    require(string != nullptr, "add a string");
    add(dict, key, string);
}

void PdfObjects::push(HPDF_Array array, void* object) {
    require(HPDF_Array_Add(array, object) == HPDF_OK, "add to an array");
}

void PdfObjects::push(HPDF_Array array, double value) {
    const HPDF_STATUS status = whole(value)
                                   ? HPDF_Array_AddNumber(array, static_cast<HPDF_INT32>(value))
                                   : HPDF_Array_AddReal(array, static_cast<HPDF_REAL>(value));
    require(status == HPDF_OK, "add to an array");
}

std::string PdfObjects::font_resource(HPDF_Page page, HPDF_Dict font) {
    const char* name = HPDF_Page_GetLocalFontName(page, font);
    // Must come before the return: building a std::string from a null pointer is undefined.
    require(name != nullptr, "name a font");
    return name;
}

void PdfObjects::write_content(HPDF_Page page, std::string_view operators) {
    auto* attributes = static_cast<HPDF_PageAttr>(page->attr);
    // While a path is open the page is in another graphics mode, and text operators in the middle
    // of it would make the content invalid. Paths therefore have to be filled or stroked before
    // this is called.
    require(attributes->gmode == HPDF_GMODE_PAGE_DESCRIPTION, "write text while a path is open");
    require(
        HPDF_Stream_Write(attributes->stream, reinterpret_cast<const HPDF_BYTE*>(operators.data()),
                          static_cast<HPDF_UINT>(operators.size())) == HPDF_OK,
        "write page content");
}

}  // namespace teskar::api::pdf
