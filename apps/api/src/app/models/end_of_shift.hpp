/*
 * Defines the in-memory rows for an end-of-shift report and for the attempts to e-mail it. The two
 * are linked by value through shift_report_id, so an attempt holds no pointer to its report. The
 * report also carries its own email_status and email_error, kept apart from the status and error
 * of each attempt.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/datetime.hpp"
#include "app/db/table.hpp"
#include "app/json.hpp"

namespace teskar::api {

// Table `end_of_shift_reports`. An end-of-shift summary with its snapshots.
struct EndOfShift {
    std::string shift_report_id{};
    DateTime shift_start{};
    DateTime shift_end{};
    std::string dispatcher{};
    std::string submitted_by = "";
    std::string site_filter = "";
    std::string status = "Submitted";
    std::string narrative = "";
    std::string handoff_notes = "";
    std::string staffing_issues = "";
    std::string follow_up_items = "";
    // Starts as an empty object, while the snapshots and recipients start as empty arrays, so a
    // fresh report already has the JSON kind its readers expect.
    Json metrics = Json::object();
    Json order_snapshot = Json::array();
    Json roster_snapshot = Json::array();
    Json email_recipients = Json::array();
    std::string email_status = "Not sent";
    std::string email_error = "";
    std::string reviewed_by = "";
    // Stays empty until a review time is set, which no DateTime value could express.
    std::optional<DateTime> reviewed_at{};
    std::string review_notes = "";
    DateTime created_at{};
    DateTime last_updated{};

    static const db::Table<EndOfShift>& table();
};

// Table `end_of_shift_email_deliveries`. One attempt to send an end-of-shift report by e-mail.
struct EndOfShiftEmailDelivery {
    std::int64_t id = 0;
    std::string shift_report_id{};
    DateTime created_at{};
    std::string trigger_type = "End-of-shift submission";
    std::string initiated_by = "";
    Json recipients = Json::array();
    std::string subject = "";
    std::string status = "Pending";
    std::string error = "";
    Json attachment_names = Json::array();

    static const db::Table<EndOfShiftEmailDelivery>& table();
};

}  // namespace teskar::api
