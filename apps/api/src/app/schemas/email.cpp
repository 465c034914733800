/*
 * Declares the e-mail settings, the test request and the log row, and builds the field list that
 * delivery answers share. The dispatch and end-of-shift records call delivery_fields while they
 * are being initialised, so it works on its arguments and locals alone and needs no global to be
 * ready.
 */
#include "app/schemas/email.hpp"

namespace teskar::api::schemas {

// An empty body is valid, as each field has a default. A left-out smtp_password becomes null,
// which differs from an empty text.
const RecordSpec EmailSettingsUpdate{
    "EmailSettingsUpdate",
    {
        boolean("enabled").defaults_to(false),
        text("smtp_host").max_chars(255).defaults_to(""),
        integer("smtp_port").range(1, 65'535).defaults_to(587),
        text("security").matching("^(STARTTLS|SSL|None)$").defaults_to("STARTTLS"),
        text("smtp_username").max_chars(255).defaults_to(""),
        text("sender_email").max_chars(255).defaults_to(""),
        text("sender_name").max_chars(160).defaults_to("Y.M.I.R. FOLM"),
        email_list("report_recipients").defaults_to(Json::array()),
        email_list("dispatch_recipients").defaults_to(Json::array()),
        email_list("eos_recipients").defaults_to(Json::array()),
        boolean("send_eos_on_submit").defaults_to(false),
        text("smtp_password").max_chars(500).defaults_to(nullptr),
        boolean("clear_password").defaults_to(false),
    },
};

const RecordSpec EmailSettingsOut{
    "EmailSettingsOut",
    {
        integer("id"),
        boolean("enabled"),
        text("smtp_host"),
        integer("smtp_port"),
        text("security"),
        text("smtp_username"),
        text("sender_email"),
        text("sender_name"),
        text_list("report_recipients"),
        text_list("dispatch_recipients"),
        text_list("eos_recipients"),
        boolean("send_eos_on_submit"),
        datetime("updated_at"),
        text("updated_by"),
        text("password_source").defaults_to("Not configured"),
    },
};

const RecordSpec EmailTestRequest{"EmailTestRequest", {email("recipient")}};

// The order of the result is the order written: GenericEmailLogOut gets 2 key fields, 7 shared
// ones and 1 from rest, 10 in all.
std::vector<Field> delivery_fields(std::vector<Field> key, std::vector<Field> rest) {
    std::vector<Field> fields = std::move(key);
    // The elements of a braced list are const, so each is copied into field and only that copy is
    // moved.
    for (Field field : {datetime("created_at"), text("trigger_type"), text("initiated_by"),
                        text_list("recipients"), text("subject"), text("status"), text("error")})
        fields.push_back(std::move(field));
    fields.insert(fields.end(), rest.begin(), rest.end());
    return fields;
}

// Dispatch deliveries have no attachments.
const RecordSpec GenericEmailLogOut{
    "GenericEmailLogOut",
    delivery_fields({text("record_type"), text("record_id")},
                    {text_list("attachment_names").defaults_to(Json::array())}),
};

}  // namespace teskar::api::schemas
