/*
 * Holds the one list of the data model's tables and creates from it what a database still lacks.
 * create_missing_tables hands that list to db::create_tables, then runs three index steps on the
 * same engine. A model left out of the list gets no table here.
 */
#include "app/data_model/tables.hpp"

#include "app/data_model/name_indexes.hpp"
#include "app/data_model/read_indexes.hpp"
#include "app/data_model/report_search_index.hpp"
#include "app/db/schema.hpp"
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

namespace teskar::api::data_model {

// Built at the first call and kept for the life of the process; the initialisation runs once even
// when threads race to it. The list holds bare pointers and owns nothing, so each TableInfo must
// outlive it. A new table goes below those its foreign keys name.
const std::vector<const db::TableInfo*>& tables() {
    static const std::vector<const db::TableInfo*> all{
        &User::table().info(),
        &Site::table().info(),
        &CategoryDefinition::table().info(),
        &UserPreference::table().info(),
        &EmailSettings::table().info(),
        &DispatchEscalationSettings::table().info(),
        &RosterSettings::table().info(),
        &GPSSettings::table().info(),
        &PushDevice::table().info(),
        &AuditEvent::table().info(),
        &OfficerStatus::table().info(),
        &Report::table().info(),
        &ReportPhoto::table().info(),
        &ReportFollowUp::table().info(),
        &EmailDelivery::table().info(),
        &DispatchOrder::table().info(),
        &DispatchEmailDelivery::table().info(),
        &Post::table().info(),
        &Shift::table().info(),
        &GPSLocation::table().info(),
        &GPSHistory::table().info(),
        &EndOfShift::table().info(),
        &EndOfShiftEmailDelivery::table().info(),
        &EmergencyEvent::table().info(),
    };
    return all;
}

std::vector<std::string> create_missing_tables(db::Engine& engine) {
    // Tables first, since an index needs its table to exist. Indexes made below are not reported
    // in the result.
    std::vector<std::string> created = db::create_tables(engine, tables());
    ensure_report_search_index(engine);
    ensure_read_indexes(engine);
    ensure_name_indexes(engine);
    return created;
}

}  // namespace teskar::api::data_model
