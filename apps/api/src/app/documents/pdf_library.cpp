/*
 * Owns the libharu document and turns the errors its callback reports into exceptions. The
 * callback stores an error in the object, and the caller raises it with check or discards it with
 * clear_error after one or more library calls.
 */
#include "app/documents/pdf_library.hpp"

#include <fmt/format.h>

namespace teskar::api::pdf {

HaruDocument::HaruDocument() {
    // The library keeps this pointer for its callback, so the object must stay at its address.
    doc_ = HPDF_New(&HaruDocument::on_error, this);
    if (!doc_) throw PdfError("Cannot create a PDF document");
    HPDF_SetCompressionMode(doc_, HPDF_COMP_ALL);
    HPDF_UseUTFEncodings(doc_);
    check("Cannot set up the PDF document");
}

HaruDocument::~HaruDocument() { HPDF_Free(doc_); }

void HaruDocument::on_error(HPDF_STATUS error, HPDF_STATUS detail, void* self) {
    auto* document = static_cast<HaruDocument*>(self);
    // The first error is the cause; later ones follow from it.
    if (document->error_ != HPDF_OK) return;
    document->error_ = error;
    document->detail_ = detail;
}

bool HaruDocument::clear_error() {
    if (error_ == HPDF_OK) return false;
    error_ = HPDF_OK;
    detail_ = HPDF_OK;
    // The library holds an error state of its own, which has to be reset along with the recorded
    // one before further calls can work.
    HPDF_ResetError(doc_);
    return true;
}

void HaruDocument::check(const std::string& what) {
    if (error_ == HPDF_OK) return;
    // Copied first, because clear_error sets both fields back to HPDF_OK.
    const HPDF_STATUS error = error_;
    const HPDF_STATUS detail = detail_;
    clear_error();
    throw PdfError(fmt::format("{} (PDF library error 0x{:04X}, detail {})", what,
                               static_cast<unsigned>(error), static_cast<unsigned>(detail)));
}

}  // namespace teskar::api::pdf
