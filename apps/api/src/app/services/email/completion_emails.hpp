#pragma once

#include <filesystem>
#include <string>

#include "app/bounded_pool.hpp"
#include "app/db/session.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/report.hpp"
#include "app/services/email/email_admin_service.hpp"

// The e-mails sent when a dispatch order is completed and when a report is closed, each
// kept as one delivery record per attempt. Call them after committing the change that
// caused them: they commit `session` themselves (the "Pending" record first, so that no
// transaction stays open during the PDF and the SMTP exchange) and never throw for the
// mail, the PDF or the server.
namespace teskar::api {

// "Completed dispatch {dispatch_id} · {site}" to the order's and the configured dispatch
// recipients; the committed record.
DispatchEmailDelivery send_completed_dispatch(db::Session& session, const EmailSources& sources,
                                              const DispatchOrder& order,
                                              const std::string& initiated_by);

// "Completed operational report {report_id} · {site}" with the report PDF attached
// ("{report_id}.pdf"; evidence read below `storage_root`) to the report's and the
// configured report recipients; the committed record. The PDF is drawn on `documents`
// with no transaction open, waiting however long the pool is busy (an e-mail is never
// refused): call it where waiting holds up no request worker.
EmailDelivery send_completed_report(db::Session& session, const EmailSources& sources,
                                    BoundedPool& documents,
                                    const std::filesystem::path& storage_root, const Report& report,
                                    const std::string& initiated_by);

}  // namespace teskar::api
