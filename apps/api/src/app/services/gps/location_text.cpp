/*
 * Writes location views and the officer board as JSON text appended to a string. Each plan
 * combines a schema record with a table's columns, and its lambdas supply the fields that are not
 * stored columns. write_location is the shared piece: locations_text calls it for each array
 * element, and the board's plan calls it for the nested "gps" value.
 */
#include "app/services/gps/location_text.hpp"

#include "app/schemas/gps.hpp"
#include "app/schemas/row_plan.hpp"

namespace teskar::api::gps {
namespace {

// Writes null only for a missing number; a present 0.0 is written as a number.
void optional_number(JsonWriter& value, const std::optional<double>& number) {
    return number ? value.number(*number) : value.null();
}

// What GPSOut lays over a location's stored columns. Made on first use: the record is
// a constant of another file.
const schemas::ExtrasPlan<LocationView>& location_plan() {
    // The initialisation of a function-local static is thread-safe, so concurrent first calls
    // still build one plan.
    static const schemas::ExtrasPlan<LocationView> plan(
        schemas::GPSOut, GPSLocation::table().info(),
        {
            {"state", [](const LocationView& view,
                         JsonWriter& value) { value.string(view.tracking.state); }},
            {"post_assignment", [](const LocationView& view,
                                   JsonWriter& value) { value.string(view.post_assignment); }},
            {"age_seconds", [](const LocationView& view,
                               JsonWriter& value) { value.number(view.tracking.age_seconds); }},
            {"distance_from_site_m",
             [](const LocationView& view, JsonWriter& value) {
                 optional_number(value, view.distance_from_site_m);
             }},
            {"outside_geofence", [](const LocationView& view,
                                    JsonWriter& value) { value.boolean(view.outside_geofence); }},
            {"site_latitude",
             [](const LocationView& view, JsonWriter& value) {
                 optional_number(value, view.site_latitude);
             }},
            {"site_longitude",
             [](const LocationView& view, JsonWriter& value) {
                 optional_number(value, view.site_longitude);
             }},
            {"geofence_radius_m",
             [](const LocationView& view, JsonWriter& value) {
                 // Tests presence, not value, so a radius of 0 is written as 0 and not as null.
                 return view.geofence_radius_m ? value.integer(*view.geofence_radius_m)
                                               : value.null();
             }},
        });
    return plan;
}

}  // namespace

void write_location(const LocationView& view, std::string& out) {
    // The cells come from the view's own row, so they show the site, status and order copied into
    // it.
    location_plan().write(db::cells_of(view.location), view, out);
}

std::string locations_text(const std::vector<LocationView>& views) {
    std::string out = "[";
    for (const LocationView& view : views) {
        // Before the first element the string holds just "[", so a size of 1 means no comma is
        // due. An empty list gives "[]".
        if (out.size() > 1) out += ',';
        write_location(view, out);
    }
    out += ']';
    return out;
}

std::string officer_board_text(const OfficerBoard& board) {
    static const schemas::ExtrasPlan<std::optional<LocationView>> plan(
        schemas::OfficerBoardOut, OfficerStatus::table().info(),
        {{"gps", [](const std::optional<LocationView>& location, JsonWriter& value) {
              if (!location) return value.null();
              // Appends the nested object directly to the text being written, which avoids a
              // temporary string for each officer.
              write_location(*location, value.value_text());
          }}});
    std::string out;
    plan.write_list(board.rows.cells, board.locations, out);
    return out;
}

}  // namespace teskar::api::gps
