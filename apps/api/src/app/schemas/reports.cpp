/*
 * Declares the records of incident reports: creating and changing them, their evidence, follow-ups
 * and email deliveries, and the detail answer that gathers these. Creation fills left-out fields
 * with defaults, whereas an update marks them optional so that absence can mean no change. Status
 * words come from one vocabulary, used by bodies and answers alike. The detail record embeds the
 * others and therefore stands last.
 */
#include "app/schemas/reports.hpp"

#include "app/schemas/audit.hpp"
#include "app/schemas/email.hpp"
#include "app/schemas/report_words.hpp"

namespace teskar::api::schemas {

// Only the site and the comments are required. Risk runs from 1 to 5 and starts at 1 when left
// out.
const RecordSpec ReportCreate{
    "ReportCreate",
    {
        text("site").max_chars(160),
        text("location_area").max_chars(255).defaults_to(""),
        text("category").max_chars(120).defaults_to(""),
        text("subcategory").max_chars(120).defaults_to(""),
        text("sop").max_chars(255).defaults_to(""),
        number("risk").range(1, 5).defaults_to(1.0),
        text("comments"),
        text("actions_taken").defaults_to(""),
        text("people_involved").defaults_to(""),
        text("notifications").defaults_to(""),
        text("external_reference").max_chars(255).defaults_to(""),
        boolean("follow_up_required").defaults_to(false),
        text("assigned_to").max_chars(80).defaults_to(""),
        datetime("due_date").defaults_to(nullptr),
        email_list("email_recipients").defaults_to(Json::array()),
        datetime("occurred_at").defaults_to(nullptr),
    },
};

// Optional fields have no default, which keeps a left-out field distinct from one sent with a
// value. Most also refuse null, but the due date and the time of occurrence do not, so
// {"due_date": null} is a valid body while {"site": null} is not. Giving one of these fields a
// default would make a partial update look like a change to it.
const RecordSpec ReportUpdate{
    "ReportUpdate",
    {
        text("status").max_chars(40).one_of(reports::kWorkflowStatusWords).optional().never_null(),
        text("assigned_to").max_chars(80).optional().never_null(),
        text("actions_taken").optional().never_null(),
        boolean("follow_up_required").optional().never_null(),
        datetime("due_date").optional(),
        text("site").max_chars(160).optional().never_null(),
        text("location_area").max_chars(255).optional().never_null(),
        text("category").max_chars(120).optional().never_null(),
        text("subcategory").max_chars(120).optional().never_null(),
        text("sop").max_chars(255).optional().never_null(),
        number("risk").range(1, 5).optional().never_null(),
        text("comments").optional().never_null(),
        text("people_involved").optional().never_null(),
        text("notifications").optional().never_null(),
        text("external_reference").max_chars(255).optional().never_null(),
        email_list("email_recipients").optional().never_null(),
        datetime("occurred_at").optional(),
        text("review_note").defaults_to("").or_null(),
    },
};

// The due date uses its own field type, which RowPlan writes without a zone, unlike the other
// times here. A change to the plain datetime type would alter the text that clients receive.
const RecordSpec ReportOut{
    "ReportOut",
    {
        text("report_id"),
        datetime("occurred_at").or_null(),
        datetime("submitted_at"),
        text("site"),
        text("location_area"),
        text("category"),
        text("subcategory"),
        text("sop"),
        number("risk"),
        text("comments"),
        text("actions_taken"),
        text("people_involved"),
        text("notifications"),
        text("external_reference"),
        text("submitted_by"),
        text("status").known_words(reports::kWorkflowStatusWords),
        text("assigned_to"),
        due_date("due_date").or_null(),
        boolean("follow_up_required"),
        text_list("email_recipients"),
        text_list("image_names"),
        datetime("last_updated"),
    },
};

const RecordSpec EvidenceOut{
    "EvidenceOut",
    {
        integer("id"),
        text("report_id"),
        text("storage_key"),
        text("original_name"),
        text("content_type"),
        datetime("uploaded_at"),
    },
};

// An upload needs at least one file and takes at most five. The field name and the maximum come
// from report_words.hpp, so code that includes that header can share them.
const RecordSpec EvidenceUpload{
    "EvidenceUpload",
    {file_list(reports::kUploadField).items(1, reports::kMaxFilesPerUpload)},
};

// The note and the action default to empty text, while the remaining fields stay optional so that
// a follow-up can leave the report's status, assignee and due date unmentioned.
const RecordSpec FollowUpCreate{
    "FollowUpCreate",
    {
        text("note").defaults_to(""),
        text("action_taken").defaults_to(""),
        text("status").max_chars(40).one_of(reports::kWorkflowStatusWords).optional(),
        text("assigned_to").max_chars(80).optional(),
        datetime("due_date").optional(),
        boolean("follow_up_required").optional(),
    },
};

// Status and assignee are kept as pairs of old and new value, so an entry shows a change without
// consulting its neighbours.
const RecordSpec FollowUpOut{
    "FollowUpOut",
    {
        integer("id"),
        text("report_id"),
        datetime("created_at"),
        text("created_by"),
        text("entry_type"),
        text("note"),
        text("action_taken"),
        text("status_from"),
        text("status_to"),
        text("assigned_from"),
        text("assigned_to"),
        due_date("due_date").or_null(),
        boolean("follow_up_required"),
    },
};

// The common delivery fields come from delivery_fields, shared through email.hpp; only the id, the
// report and the attachment names are added here. It has to stay above ReportDetailOut, which
// embeds it.
const RecordSpec EmailDeliveryOut{
    "EmailDeliveryOut",
    delivery_fields({integer("id"), text("report_id")}, {text_list("attachment_names")}),
};

// The report itself is required, while the lists default to empty arrays, so a report without
// evidence or follow-ups still answers with [] there.
const RecordSpec ReportDetailOut{
    "ReportDetailOut",
    {
        record("report", ReportOut),
        record_list("evidence", EvidenceOut).defaults_to(Json::array()),
        record_list("follow_ups", FollowUpOut).defaults_to(Json::array()),
        record_list("audit", AuditEventOut).defaults_to(Json::array()),
        record_list("email_deliveries", EmailDeliveryOut).defaults_to(Json::array()),
    },
};

}  // namespace teskar::api::schemas
