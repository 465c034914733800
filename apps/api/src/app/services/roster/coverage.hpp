#pragma once

#include <string>
#include <vector>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/json.hpp"

namespace teskar::api::roster {

// Who staffs one active post at one moment.
struct CoverageRow {
    std::string post_id{};
    std::string site{};
    std::string post_name{};
    bool critical_post = false;
    std::string window{};  // "{default_start}–{default_end}" as stored
    DateTime window_start{};
    DateTime window_end{};
    bool active_now = false;
    int minimum_staff = 0;
    int scheduled_now = 0;     // Scheduled, Confirmed or Checked In shifts running at the moment
    int checked_in_now = 0;    // those Checked In
    int late_now = 0;          // those late (stored grace)
    int vacant_positions = 0;  // minimum staff less those checked in, inside the window only
    std::vector<std::string> officers{};            // checked in
    std::vector<std::string> scheduled_officers{};  // all running shifts
};

// One row per active post (only at `site` unless empty) by site and post name, at
// `moment`. Shifts count at the post they name, whether or not they fall inside its
// window; shifts without a post count nowhere. Reads the settings row (not added in a
// read-only session).
std::vector<CoverageRow> coverage_snapshot(db::Session& session, DateTime moment,
                                           const std::string& site = "");

// The map behind RosterCoverageOut.
Json coverage_json(const CoverageRow& row);

}  // namespace teskar::api::roster
