#pragma once

#include <optional>
#include <string>

#include "app/datetime.hpp"
#include "app/db/batch_writer.hpp"
#include "app/db/session.hpp"
#include "app/json.hpp"
#include "app/models/gps.hpp"
#include "app/models/settings_tables.hpp"
#include "app/services/gps/location_context.hpp"

// Reporting one's own location in three steps, so that the write transaction, which
// other reports may share, holds only what must be in it: the body read into a fix on
// the request's thread, the fix stored in the write, and the answer (tracking state,
// geofence) made from what was stored once the write is over.
namespace teskar::api::gps {

inline constexpr const char* kGpsDisabledMessage = "Live GPS is disabled in application settings.";

// The fields of a GPSUpdate body that a report stores; left-out ones at their defaults.
struct LocationFix {
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> accuracy_meters;
    std::optional<double> altitude_meters;
    std::optional<double> speed_mps;
    std::optional<double> heading_degrees;
    std::optional<DateTime> captured_at;  // as sent
    bool sharing_enabled = true;
    std::string device_state;
    std::string error_message;
    std::string source;
};

// What the reports of one transaction share: the settings, read (and repaired) once,
// and the pruning of every user's history, run once after the last report by the
// newest report's moment.
class ReportShare : public db::TransactionShare {
  public:
    explicit ReportShare(db::Session& session);
    const GPSSettings& settings() const { return settings_; }
    // A report received at `now` is part of the transaction.
    void add_report(DateTime now);
    void finish(db::Session& session) override;

  private:
    GPSSettings settings_;
    std::optional<DateTime> newest_;
};

// What a stored report's answer is made from.
struct StoredReport {
    GPSLocation location;
    LocationContext context;
    GPSSettings settings;
};

// Replaces the caller's location with `fix`, received `now` (with GPS disabled a
// request to share is stored as not sharing, "Unavailable", with
// kGpsDisabledMessage), copies the officer's context, adds a history point when
// sharing with both coordinates, and audits "GPS sharing started"/"stopped" when
// sharing changed. Needs a write session; the pruning is the share's.
StoredReport store_report(db::Session& session, db::TransactionShares& shares,
                          const std::string& username, const LocationFix& fix, DateTime now);

struct LocationReport {
    Json location;      // the serialised location after the report
    std::string state;  // its tracking state
};

// The serialised location of a stored report at `now`, with its tracking state.
LocationReport answer_report(const StoredReport& stored, DateTime now);

}  // namespace teskar::api::gps
