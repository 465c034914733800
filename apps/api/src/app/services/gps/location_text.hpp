#pragma once

#include <string>
#include <vector>

#include "app/services/gps/gps_operations.hpp"
#include "app/services/gps/location_view.hpp"

namespace teskar::api::gps {

// The GPSOut object of a view appended to `out`, the bytes serialize_location gives
// once written: the row's cells with the context copied, then what follows from them.
void write_location(const LocationView& view, std::string& out);

// Every view as one GPSOut array.
std::string locations_text(const std::vector<LocationView>& views);

// The board as one OfficerBoardOut array.
std::string officer_board_text(const OfficerBoard& board);

}  // namespace teskar::api::gps
