#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/bounded_pool.hpp"
#include "app/db/session.hpp"
#include "app/models/end_of_shift.hpp"
#include "app/services/email/email_admin_service.hpp"
#include "app/services/end_of_shift/end_of_shift_vocabulary.hpp"

// Summaries by e-mail, one delivery record per attempt.
namespace teskar::api::end_of_shift {

// The report's own addresses, then the configured end-of-shift recipients, then the
// addresses of active users who receive end-of-shift e-mail (by user id), through
// normalize_recipients. Reads only, except that row 1 of the e-mail settings may be
// created and committed.
std::vector<std::string> email_recipients(db::Session& session, const Settings& settings,
                                          const EndOfShift& report);

// "End-of-shift summary {id} · {site}" with the PDF "{id}.pdf" (built in the initiator's
// zone, else the submitter's, on `documents` with no transaction open, waiting however
// long the pool is busy: call it where waiting holds up no request worker) to
// email_recipients. The delivery record ("Pending" first,
// committed) ends "Skipped", "Sent" or "Failed"; its status and error are copied to the
// report and committed with it. Call with nothing uncommitted: `session` is committed
// several times. Never throws for the mail, the PDF or the server. Answers the stored
// delivery record; `report` holds the stored report afterwards.
EndOfShiftEmailDelivery send_end_of_shift(db::Session& session, const EmailSources& sources,
                                          BoundedPool& documents, EndOfShift& report,
                                          const std::string& initiated_by,
                                          std::string_view trigger_type = kSubmissionTrigger);

}  // namespace teskar::api::end_of_shift
