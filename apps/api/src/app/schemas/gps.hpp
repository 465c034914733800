#pragma once

#include "app/schemas/field.hpp"

namespace teskar::api::schemas {

// Body of PUT /gps/me; an empty object means sharing on, state "Active", no position.
extern const RecordSpec GPSUpdate;
extern const RecordSpec GPSOut;  // a position with its derived tracking state
extern const RecordSpec GPSHistoryOut;
extern const RecordSpec GPSSettingsUpdate;
extern const RecordSpec GPSSettingsOut;
extern const RecordSpec GPSSummary;
extern const RecordSpec OfficerBoardOut;

}  // namespace teskar::api::schemas
