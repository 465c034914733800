/*
 * Gathers the table classes in one tuple type and walks it at compile time, so a test can run the
 * same generic code on each model; a new table class has to be added to the tuple to be visited.
 */
#pragma once

#include <tuple>

#include "app/models/audit_event.hpp"
#include "app/models/category_definition.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/emergency_event.hpp"
#include "app/models/end_of_shift.hpp"
#include "app/models/gps.hpp"
#include "app/models/officer_status.hpp"
#include "app/models/push_device.hpp"
#include "app/models/report.hpp"
#include "app/models/roster.hpp"
#include "app/models/settings_tables.hpp"
#include "app/models/site.hpp"
#include "app/models/user.hpp"
#include "app/models/user_preference.hpp"

namespace teskar::test {

// Every table class, for tests that visit each of them.
using AllModels =
    std::tuple<api::User, api::Site, api::CategoryDefinition, api::UserPreference,
               api::EmailSettings, api::DispatchEscalationSettings, api::RosterSettings,
               api::GPSSettings, api::PushDevice, api::AuditEvent, api::OfficerStatus, api::Report,
               api::ReportPhoto, api::ReportFollowUp, api::EmailDelivery, api::DispatchOrder,
               api::DispatchEmailDelivery, api::Post, api::Shift, api::GPSLocation, api::GPSHistory,
               api::EndOfShift, api::EndOfShiftEmailDelivery, api::EmergencyEvent>;

// Calls `visit(Row{})` for every table class.
template <class Visit>
void for_each_model(Visit&& visit) {
    // Each row is default-constructed and visited in tuple order, since the comma fold runs left
    // to right. The visitor must compile for each type and receives a named copy, not a temporary.
    std::apply([&](auto... rows) { (visit(rows), ...); }, AllModels{});
}

}  // namespace teskar::test
