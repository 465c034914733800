#pragma once

// Distances on the earth's surface.
namespace teskar::api::gps {

// Radius of the sphere the distance is measured on.
inline constexpr double kEarthRadiusMeters = 6'371'000.0;

// Metres along the great circle between two points given in degrees. The haversine
// term is held to [0, 1], so rounding never yields NaN.
double distance_m(double latitude1, double longitude1, double latitude2, double longitude2);

}  // namespace teskar::api::gps
