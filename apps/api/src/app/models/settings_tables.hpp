#pragma once

#include <cstdint>
#include <string>

#include "app/datetime.hpp"
#include "app/db/table.hpp"
#include "app/json.hpp"

namespace teskar::api {

// Table `email_settings`. Singleton (id 1): how e-mail is sent. The SMTP password is never stored
// here.
struct EmailSettings {
    std::int64_t id = 1;
    bool enabled = false;
    std::string smtp_host = "";
    int smtp_port = 587;
    std::string security = "STARTTLS";
    std::string smtp_username = "";
    std::string sender_email = "";
    std::string sender_name = "Y.M.I.R. FOLM";
    Json report_recipients = Json::array();
    Json dispatch_recipients = Json::array();
    Json eos_recipients = Json::array();
    bool send_eos_on_submit = false;
    DateTime updated_at{};
    std::string updated_by = "System";

    static const db::Table<EmailSettings>& table();
};

// Table `dispatch_escalation_settings`. Singleton (id 1): escalation thresholds of dispatch orders.
struct DispatchEscalationSettings {
    std::int64_t id = 1;
    bool enabled = true;
    int watch_percent = 80;
    double critical_multiplier = 2.0;
    Json thresholds = Json::object();
    DateTime updated_at{};
    std::string updated_by = "System";

    static const db::Table<DispatchEscalationSettings>& table();
};

// Table `roster_settings`. Singleton (id 1): check-in and lateness windows of the roster.
struct RosterSettings {
    std::int64_t id = 1;
    int early_check_in_minutes = 120;
    int late_grace_minutes = 10;
    int upcoming_confirmation_hours = 24;
    DateTime updated_at{};
    std::string updated_by = "System";

    static const db::Table<RosterSettings>& table();
};

// Table `gps_settings`. Singleton (id 1): live GPS intervals and time-outs.
struct GPSSettings {
    std::int64_t id = 1;
    bool enabled = true;
    int update_interval_seconds = 15;
    int stale_after_seconds = 90;
    int critical_after_seconds = 300;
    int history_retention_days = 1;
    bool show_accuracy_circles = true;
    std::string default_map_style = "satellite";
    DateTime updated_at{};
    std::string updated_by = "System";

    static const db::Table<GPSSettings>& table();
};

}  // namespace teskar::api
