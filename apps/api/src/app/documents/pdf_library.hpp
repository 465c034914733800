#pragma once

#include <hpdf.h>

#include <stdexcept>
#include <string>

// libharu under the PDF writer: one document and the errors its C callback records.
namespace teskar::api::pdf {

// A failure of the PDF library, raised after the call that reported it.
class PdfError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Owns one libharu document (everything compressed, the UTF-8 encoding available). The library's
// error callback only records; check() raises the recorded error after the call, so no exception
// ever passes through the C library.
class HaruDocument {
  public:
    HaruDocument();
    ~HaruDocument();
    HaruDocument(const HaruDocument&) = delete;
    HaruDocument& operator=(const HaruDocument&) = delete;

    HPDF_Doc get() const { return doc_; }

    // Throws PdfError naming `what` when the library reported an error since the last
    // check (the error is cleared first).
    void check(const std::string& what);
    // True when an error was reported since the last check; clears it.
    bool clear_error();

  private:
    static void on_error(HPDF_STATUS error, HPDF_STATUS detail, void* self);

    HPDF_Doc doc_ = nullptr;
    HPDF_STATUS error_ = HPDF_OK;
    HPDF_STATUS detail_ = HPDF_OK;
};

}  // namespace teskar::api::pdf
