/*
 * Declares the bodies and answers of dispatch orders, their e-mail deliveries and their
 * escalation. Bodies mark word fields with one_of, a closed set; answers use known_words, which
 * leaves room for stored rows that hold other text. Both only describe the words, so the record
 * itself doesn't refuse an unknown one. The detail answer nests the order, audit and delivery
 * records by pointer.
 */
#include "app/schemas/dispatch.hpp"

#include "app/schemas/audit.hpp"
#include "app/schemas/dispatch_words.hpp"
#include "app/schemas/email.hpp"

namespace teskar::api::schemas {

// site, title and assigned_to have no default and must be sent. An unsent priority becomes
// "Routine", which has to stay one of kPriorityWords.
const RecordSpec DispatchCreate{
    "DispatchCreate",
    {
        text("priority").max_chars(30).one_of(dispatch::kPriorityWords).defaults_to("Routine"),
        text("site").max_chars(160),
        text("location_area").max_chars(255).defaults_to(""),
        text("title").max_chars(255),
        text("instructions").defaults_to(""),
        text("assigned_to").max_chars(80),
        text("linked_report_id").max_chars(80).defaults_to(""),
        email_list("email_recipients").defaults_to(Json::array()),
        text("assignment_override_reason").defaults_to(""),
    },
};

// Each field may be left out or sent as null, since optional() also sets nullable and never_null()
// isn't used here as it is in CategoryUpdate. A field left out has no value, which differs from
// one sent as an empty text.
const RecordSpec DispatchUpdate{
    "DispatchUpdate",
    {
        text("status").max_chars(40).one_of(dispatch::kStatusWords).optional(),
        text("assigned_to").max_chars(80).optional(),
        text("priority").max_chars(30).one_of(dispatch::kPriorityWords).optional(),
        text("site").max_chars(160).optional(),
        text("location_area").max_chars(255).optional(),
        text("title").max_chars(255).optional(),
        text("instructions").optional(),
        text("response_note").optional(),
        text("linked_report_id").max_chars(80).optional(),
        email_list("email_recipients").optional(),
        text("assignment_override_reason").optional(),
    },
};

// An or_null() time may hold null but must still be present in the source. The fields from
// escalation_timer on have defaults, so a source without live escalation state is written as "Not
// active", with 0 minutes and no next statuses.
const RecordSpec DispatchOut{
    "DispatchOut",
    {
        text("dispatch_id"),
        datetime("created_at"),
        text("priority").known_words(dispatch::kPriorityWords),
        text("site"),
        text("location_area"),
        text("title"),
        text("instructions"),
        text("assigned_to"),
        text("created_by"),
        text("updated_by"),
        text("status").known_words(dispatch::kStatusWords),
        datetime("acknowledged_at").or_null(),
        datetime("en_route_at").or_null(),
        datetime("on_scene_at").or_null(),
        datetime("completed_at").or_null(),
        datetime("cancelled_at").or_null(),
        text("linked_report_id"),
        text_list("email_recipients"),
        text("response_note"),
        text("assignment_override_reason"),
        text("escalation_level").known_words(dispatch::kEscalationLevelWords),
        text("escalation_reason"),
        datetime("escalated_at").or_null(),
        datetime("escalation_acknowledged_at").or_null(),
        text("escalation_acknowledged_by"),
        text("escalation_acknowledgement_note"),
        datetime("last_updated"),
        text("escalation_timer").defaults_to("Not active"),
        text("escalation_stage").defaults_to(""),
        number("elapsed_minutes").defaults_to(0.0),
        integer("threshold_minutes").defaults_to(0),
        text_list("allowed_next_statuses")
            .known_words(dispatch::kStatusWords)
            .defaults_to(Json::array()),
    },
};

// Nine fields are written: the two keys given here, then the seven that delivery_fields adds.
const RecordSpec DispatchEmailDeliveryOut{
    "DispatchEmailDeliveryOut",
    delivery_fields({integer("id"), text("dispatch_id")}),
};

// `assigned_officer` arrives already written (an OfficerStatusOut) or null.
const RecordSpec DispatchDetailOut{
    "DispatchDetailOut",
    {
        record("order", DispatchOut),
        record_list("audit", AuditEventOut).defaults_to(Json::array()),
        record_list("email_deliveries", DispatchEmailDeliveryOut).defaults_to(Json::array()),
        object("assigned_officer").defaults_to(nullptr),
        text_list("assignment_issues").defaults_to(Json::array()),
    },
};

const RecordSpec DispatchEscalationAcknowledge{
    "DispatchEscalationAcknowledge",
    {
        text("note").defaults_to(""),
    },
};

// All four settings must be sent together. The limits keep watch_percent below 100 and
// critical_multiplier above 1.
const RecordSpec DispatchEscalationSettingsUpdate{
    "DispatchEscalationSettingsUpdate",
    {
        boolean("enabled"),
        integer("watch_percent").range(0, 99),
        number("critical_multiplier").range(1.1, 10),
        minutes_table("thresholds"),
    },
};

// thresholds is a free-form object here and is written as it is, while the update takes a
// minutes_table of whole numbers.
const RecordSpec DispatchEscalationSettingsOut{
    "DispatchEscalationSettingsOut",
    {
        integer("id"),
        boolean("enabled"),
        integer("watch_percent"),
        number("critical_multiplier"),
        object("thresholds"),
        datetime("updated_at"),
        text("updated_by"),
    },
};

const RecordSpec DispatchEscalationSummary{
    "DispatchEscalationSummary",
    {
        integer("watch").defaults_to(0),
        integer("overdue").defaults_to(0),
        integer("critical").defaults_to(0),
        integer("total").defaults_to(0),
    },
};

// A source without issues is written with an empty list, so the key is still there.
const RecordSpec DispatchAssignmentCheckOut{
    "DispatchAssignmentCheckOut",
    {
        text("username"),
        boolean("available_without_override"),
        text_list("issues").defaults_to(Json::array()),
    },
};

}  // namespace teskar::api::schemas
