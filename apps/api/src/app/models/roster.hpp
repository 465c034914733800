/*
 * Defines a guard post, with its staffing needs and usual hours, and a shift that assigns one
 * officer to a time span. Times in a post are text without a date, while a shift holds full
 * DateTime values.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/datetime.hpp"
#include "app/db/table.hpp"

namespace teskar::api {

// Table `posts`. A guard post of the roster; deactivated, never deleted.
struct Post {
    std::string post_id{};
    std::string site{};
    std::string post_name{};
    std::string description = "";
    int minimum_staff = 1;
    bool critical_post = false;
    // Keep the leading zero: compared as text, "8:00" sorts after "16:00", whereas "08:00" sorts
    // before it.
    std::string default_start = "08:00";
    std::string default_end = "16:00";
    bool active = true;
    DateTime created_at{};
    std::string created_by = "";
    DateTime updated_at{};
    std::string updated_by = "";

    static const db::Table<Post>& table();
};

// Table `shifts`. A roster shift of one officer.
struct Shift {
    std::string shift_id{};
    DateTime start_at{};
    DateTime end_at{};
    std::string username{};
    std::string site{};
    std::string post_id = "";
    std::string post_name = "";
    std::string shift_role = "";
    std::string status = "Scheduled";
    // This and the two times below start empty, so a step that has not happened is told apart from
    // one with a recorded time.
    std::optional<DateTime> confirmation_at{};
    std::optional<DateTime> check_in_at{};
    std::optional<DateTime> check_out_at{};
    std::string note = "";
    std::string replacement_for = "";
    std::string call_off_reason = "";
    DateTime created_at{};
    std::string created_by = "";
    DateTime last_updated{};
    std::string updated_by = "";

    static const db::Table<Shift>& table();
};

}  // namespace teskar::api
