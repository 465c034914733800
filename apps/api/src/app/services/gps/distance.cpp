/*
 * Computes the great-circle distance in metres between two points given in degrees, by the
 * haversine formula on a sphere of radius kEarthRadiusMeters.
 */
#include "app/services/gps/distance.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace teskar::api::gps {
namespace {

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

}  // namespace

double distance_m(double latitude1, double longitude1, double latitude2, double longitude2) {
    const double lat1 = radians(latitude1), lat2 = radians(latitude2);
    const double half_lat = radians(latitude2 - latitude1) / 2;
    const double half_lon = radians(longitude2 - longitude1) / 2;
    double a = std::sin(half_lat) * std::sin(half_lat) +
               std::cos(lat1) * std::cos(lat2) * std::sin(half_lon) * std::sin(half_lon);
    // Rounding can push the value just past 1 for points on opposite sides of the globe, and asin
    // would then return NaN.
    a = std::clamp(a, 0.0, 1.0);
    return 2 * kEarthRadiusMeters * std::asin(std::sqrt(a));
}

}  // namespace teskar::api::gps
