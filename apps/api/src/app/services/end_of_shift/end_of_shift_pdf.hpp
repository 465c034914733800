#pragma once

#include <string>
#include <string_view>

#include "app/models/end_of_shift.hpp"
#include "app/services/people_time.hpp"

namespace teskar::api::end_of_shift {

// The printable summary: landscape Letter with the overview, headline metrics and the five
// texts on the first page(s), the two frozen snapshots from a new page on. Times are shown
// in display_zone(`zone_name`). No database work; throws PdfError when the writer fails.
std::string build_pdf(const EndOfShift& report, std::string_view zone_name = DEFAULT_TIMEZONE);

}  // namespace teskar::api::end_of_shift
