#pragma once

#include <memory>
#include <string>

#include "app/documents/pdf_layout.hpp"
#include "app/documents/pdf_library.hpp"
#include "app/documents/picture.hpp"

// A flowing PDF layout on libharu: content is added top to bottom and continues on new
// pages as it needs; there is no running header, footer or page number.
namespace teskar::api::pdf {

enum class Orientation { Portrait, Landscape };

// US Letter in either orientation.
struct PageSetup {
    Orientation orientation = Orientation::Portrait;
    Padding margins{inches(1), inches(1), inches(1), inches(1)};
    std::string title{};  // the document's title property
};

class PdfWriter {
  public:
    explicit PdfWriter(const PageSetup& setup);
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // Space before is left out at the top of a page; lines continue on the next page.
    void paragraph(const Paragraph& paragraph);
    // Vertical space; what does not fit on the page is dropped.
    void space(double points);
    // The next content starts on a new page (nothing when the page is still empty).
    void page_break();
    void table(const Table& table);
    // The picture centred at its natural size (one point per pixel of the file), scaled down in
    // proportion to fit `max_width` × `max_height` and the page, never enlarged; on the
    // next page when it does not fit. False (nothing drawn) when the library refuses it.
    bool picture(const documents::Picture& picture, double max_width, double max_height);

    // The finished file; the writer is spent afterwards. Throws PdfError.
    std::string finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace teskar::api::pdf
