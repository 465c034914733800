/*
 * Defines a report and the rows that hang off it: photos, follow-up entries and e-mail attempts.
 * The dependent rows carry the report's report_id as a plain string and no pointer, so they can be
 * loaded or built without the report in memory. The report holds the current status, assignee and
 * due date, while follow-up entries hold values from single steps.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/datetime.hpp"
#include "app/db/table.hpp"
#include "app/json.hpp"

namespace teskar::api {

// Table `reports`. An operational (incident) report.
struct Report {
    std::string report_id{};
    // Separate from submitted_at because the time of the event may be unknown; only this one can
    // be empty.
    std::optional<DateTime> occurred_at{};
    DateTime submitted_at{};
    std::string site{};
    std::string location_area = "";
    std::string category = "";
    std::string subcategory = "";
    std::string sop = "";
    double risk = 1.0;
    std::string comments = "";
    std::string actions_taken = "";
    std::string people_involved = "";
    std::string notifications = "";
    std::string external_reference = "";
    std::string submitted_by = "";
    std::string status = "Open";
    std::string assigned_to = "";
    // No value means no deadline, and follow_up_required is a separate flag that does not depend
    // on it.
    std::optional<DateTime> due_date{};
    bool follow_up_required = false;
    Json email_recipients = Json::array();
    Json image_names = Json::array();
    DateTime last_updated{};

    static const db::Table<Report>& table();
};

// Table `report_photos`. An evidence file of a report.
struct ReportPhoto {
    std::int64_t id = 0;
    std::string report_id{};
    std::string storage_key{};
    std::string original_name{};
    // The generic MIME type for arbitrary binary data, which applies when no better type is set.
    std::string content_type = "application/octet-stream";
    DateTime uploaded_at{};

    static const db::Table<ReportPhoto>& table();
};

// Table `report_follow_ups`. One entry of a report's follow-up history.
struct ReportFollowUp {
    std::int64_t id = 0;
    std::string report_id{};
    DateTime created_at{};
    std::string created_by{};
    std::string entry_type = "Review";
    std::string note = "";
    std::string action_taken = "";
    // Starts empty, like the three fields after it, so an entry that only adds a note need not
    // claim a change.
    std::string status_from = "";
    std::string status_to = "";
    std::string assigned_from = "";
    std::string assigned_to = "";
    std::optional<DateTime> due_date{};
    bool follow_up_required = false;

    static const db::Table<ReportFollowUp>& table();
};

// Table `email_deliveries`. One attempt to send a closed report by e-mail.
struct EmailDelivery {
    std::int64_t id = 0;
    std::string report_id{};
    DateTime created_at{};
    std::string trigger_type = "Report closure";
    std::string initiated_by = "";
    Json recipients = Json::array();
    std::string subject = "";
    std::string status = "Pending";
    std::string error = "";
    Json attachment_names = Json::array();

    static const db::Table<EmailDelivery>& table();
};

}  // namespace teskar::api
