/*
 * Holds a dispatch order and its e-mail deliveries in memory, with the values that a new object
 * starts from. The two structs are linked by the dispatch_id text and not by a pointer, so a
 * delivery does not own or keep alive its order.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/datetime.hpp"
#include "app/db/table.hpp"
#include "app/json.hpp"

namespace teskar::api {

// Table `dispatch_orders`. A dispatch order sent to one officer.
struct DispatchOrder {
    std::string dispatch_id{};
    DateTime created_at{};
    std::string priority = "Routine";
    std::string site{};
    std::string location_area = "";
    std::string title{};
    std::string instructions = "";
    std::string assigned_to{};
    std::string created_by{};
    std::string updated_by = "";
    std::string status = "New";
    // An empty optional means that the step has no recorded time; the five times are independent
    // members, and nothing here enforces their order.
    std::optional<DateTime> acknowledged_at{};
    std::optional<DateTime> en_route_at{};
    std::optional<DateTime> on_scene_at{};
    std::optional<DateTime> completed_at{};
    std::optional<DateTime> cancelled_at{};
    std::string linked_report_id = "";
    // An empty array and not null, so that code can loop over it or append to it directly.
    Json email_recipients = Json::array();
    std::string response_note = "";
    std::string assignment_override_reason = "";
    // A new order holds the word "None" here, so a test for an empty string does not find orders
    // without escalation.
    std::string escalation_level = "None";
    std::string escalation_reason = "";
    std::optional<DateTime> escalated_at{};
    std::optional<DateTime> escalation_acknowledged_at{};
    std::string escalation_acknowledged_by = "";
    std::string escalation_acknowledgement_note = "";
    DateTime last_updated{};

    static const db::Table<DispatchOrder>& table();
};

// Table `dispatch_email_deliveries`. One attempt to send a completed dispatch order by e-mail.
struct DispatchEmailDelivery {
    std::int64_t id = 0;
    std::string dispatch_id{};
    DateTime created_at{};
    std::string trigger_type = "Dispatch completion";
    std::string initiated_by = "";
    Json recipients = Json::array();
    std::string subject = "";
    std::string status = "Pending";
    std::string error = "";

    static const db::Table<DispatchEmailDelivery>& table();
};

}  // namespace teskar::api
