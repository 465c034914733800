#include "app/services/gps/location_text.hpp"

#include "app/schemas/gps.hpp"
#include "app/schemas/row_plan.hpp"

namespace teskar::api::gps {
namespace {

void optional_number(JsonWriter& value, const std::optional<double>& number) {
    return number ? value.number(*number) : value.null();
}

}  // namespace

void write_location(const LocationView& view, std::string& out) {
    static const schemas::RowPlan plan(
        schemas::GPSOut, GPSLocation::table().info(),
        {"state", "post_assignment", "age_seconds", "distance_from_site_m", "outside_geofence",
         "site_latitude", "site_longitude", "geofence_radius_m"});
    plan.write(db::cells_of(view.location), out, [&view](std::size_t field, JsonWriter& value) {
        switch (field) {
            case 0:
                return value.string(view.tracking.state);
            case 1:
                return value.string(view.post_assignment);
            case 2:
                return value.number(view.tracking.age_seconds);
            case 3:
                return optional_number(value, view.distance_from_site_m);
            case 4:
                return value.boolean(view.outside_geofence);
            case 5:
                return optional_number(value, view.site_latitude);
            case 6:
                return optional_number(value, view.site_longitude);
            default:
                return view.geofence_radius_m ? value.integer(*view.geofence_radius_m)
                                              : value.null();
        }
    });
}

std::string locations_text(const std::vector<LocationView>& views) {
    std::string out = "[";
    for (const LocationView& view : views) {
        if (out.size() > 1) out += ',';
        write_location(view, out);
    }
    out += ']';
    return out;
}

std::string officer_board_text(const OfficerBoard& board) {
    static const schemas::RowPlan plan(schemas::OfficerBoardOut, OfficerStatus::table().info(),
                                       {"gps"});
    std::string out;
    schemas::write_rows(plan, board.rows, out,
                        [&](std::size_t row, std::size_t, JsonWriter& value) {
                            // The field's writer holds nothing pending: the object goes straight
                            // after the key.
                            if (const std::optional<LocationView>& location = board.locations[row])
                                return write_location(*location, out);
                            value.null();
                        });
    return out;
}

}  // namespace teskar::api::gps
