/*
 * Declares the end-of-shift summary from preview through creation and review to the stored answer.
 * Preview and creation take the same shift times, dispatcher and site filter; the preview and
 * report answers both carry metrics and two snapshot lists whose date-times are rewritten on
 * writing. The detail answer points to the report, audit and delivery records.
 */
#include "app/schemas/end_of_shift.hpp"

#include "app/schemas/audit.hpp"
#include "app/schemas/email.hpp"
#include "app/schemas/end_of_shift_words.hpp"

namespace teskar::api::schemas {

// Only the two times must be sent; an unsent dispatcher becomes the text "All dispatchers", not an
// empty one.
const RecordSpec EndOfShiftPreviewRequest{
    "EndOfShiftPreviewRequest",
    {
        datetime("shift_start"),
        datetime("shift_end"),
        text("dispatcher").max_chars(80).defaults_to("All dispatchers"),
        text("site_filter").max_chars(160).defaults_to(""),
    },
};

// The first four fields repeat EndOfShiftPreviewRequest with the same limits and defaults; keep
// them alike so that values accepted for a preview are accepted here too.
const RecordSpec EndOfShiftCreate{
    "EndOfShiftCreate",
    {
        datetime("shift_start"),
        datetime("shift_end"),
        text("dispatcher").max_chars(80).defaults_to("All dispatchers"),
        text("site_filter").max_chars(160).defaults_to(""),
        text("narrative").defaults_to(""),
        text("handoff_notes").defaults_to(""),
        text("staffing_issues").defaults_to(""),
        text("follow_up_items").defaults_to(""),
        email_list("email_recipients").defaults_to(Json::array()),
        boolean("send_email").defaults_to(false),
    },
};

// matching() is what limits the status, while one_of() only describes the words, so a new word has
// to go into both the pattern and kReportStatuses.
const RecordSpec EndOfShiftReview{
    "EndOfShiftReview",
    {
        text("status")
            .matching("^(Submitted|Reviewed|Returned)$")
            .one_of(end_of_shift::kReportStatusWords),
        text("review_notes").defaults_to(""),
    },
};

const RecordSpec EndOfShiftOut{
    "EndOfShiftOut",
    {
        text("shift_report_id"),
        datetime("shift_start"),
        datetime("shift_end"),
        text("dispatcher"),
        text("submitted_by"),
        text("site_filter"),
        text("status").known_words(end_of_shift::kReportStatusWords),
        text("narrative"),
        text("handoff_notes"),
        text("staffing_issues"),
        text("follow_up_items"),
        object("metrics"),
        snapshot("order_snapshot"),
        snapshot("roster_snapshot"),
        text_list("email_recipients"),
        text("email_status"),
        text("email_error"),
        text("reviewed_by"),
        datetime("reviewed_at").or_null(),
        text("review_notes"),
        datetime("created_at"),
        datetime("last_updated"),
    },
};

// attachment_names is required here, while GenericEmailLogOut falls back to an empty list.
const RecordSpec EndOfShiftEmailDeliveryOut{
    "EndOfShiftEmailDeliveryOut",
    delivery_fields({integer("id"), text("shift_report_id")}, {text_list("attachment_names")}),
};

const RecordSpec EndOfShiftDetailOut{
    "EndOfShiftDetailOut",
    {
        record("report", EndOfShiftOut),
        record_list("audit", AuditEventOut).defaults_to(Json::array()),
        record_list("email_deliveries", EndOfShiftEmailDeliveryOut).defaults_to(Json::array()),
    },
};

const RecordSpec EndOfShiftPreviewOut{
    "EndOfShiftPreviewOut",
    {
        object("metrics"),
        snapshot("order_snapshot"),
        snapshot("roster_snapshot"),
    },
};

}  // namespace teskar::api::schemas
