#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "app/datetime.hpp"
#include "app/json.hpp"

namespace teskar::api::db {

// One SQL value: a bound parameter, or a cell read back (reads give null, integer,
// double or text; the typed readers below convert).
using Value = std::variant<std::monostate, std::int64_t, double, std::string, bool, DateTime, Json>;

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
inline constexpr bool is_optional_v = is_optional<T>::value;

template <class T>
struct unwrap_optional {
    using type = T;
};
template <class T>
struct unwrap_optional<std::optional<T>> {
    using type = T;
};
template <class T>
using unwrap_optional_t = typename unwrap_optional<T>::type;

// Typed conversions of a cell. Each throws DatabaseError naming `what` (the column)
// when the cell cannot be read as the type.
std::int64_t read_integer(const Value& cell, const std::string& what);
double read_double(const Value& cell, const std::string& what);
bool read_boolean(const Value& cell, const std::string& what);
std::string read_text(const Value& cell, const std::string& what);
DateTime read_datetime(const Value& cell, const std::string& what);
Json read_json(const Value& cell, const std::string& what);

inline bool is_null_value(const Value& value) {
    return std::holds_alternative<std::monostate>(value);
}

// A C++ value as a parameter; nothing (std::nullopt) binds NULL.
template <class T>
Value to_value(const T& value) {
    if constexpr (is_optional_v<T>) {
        return value ? to_value(*value) : Value{};
    } else if constexpr (std::is_same_v<T, bool>) {
        return Value{value};
    } else if constexpr (std::is_integral_v<T>) {
        return Value{static_cast<std::int64_t>(value)};
    } else if constexpr (std::is_floating_point_v<T>) {
        return Value{static_cast<double>(value)};
    } else if constexpr (std::is_same_v<T, DateTime> || std::is_same_v<T, Json>) {
        // Before the text case: JSON converts to text implicitly (and throws).
        return Value{value};
    } else {
        static_assert(std::is_convertible_v<const T&, std::string>, "no SQL form for this type");
        return Value{std::string(value)};
    }
}

// A cell as a C++ value; a NULL cell is std::nullopt for optional types and an
// error for the others.
template <class T>
T from_value(const Value& cell, const std::string& what) {
    if constexpr (is_optional_v<T>) {
        if (is_null_value(cell)) return std::nullopt;
        return from_value<typename T::value_type>(cell, what);
    } else if constexpr (std::is_same_v<T, bool>) {
        return read_boolean(cell, what);
    } else if constexpr (std::is_integral_v<T>) {
        return static_cast<T>(read_integer(cell, what));
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(read_double(cell, what));
    } else if constexpr (std::is_same_v<T, std::string>) {
        return read_text(cell, what);
    } else if constexpr (std::is_same_v<T, DateTime>) {
        return read_datetime(cell, what);
    } else {
        static_assert(std::is_same_v<T, Json>, "no SQL form for this type");
        return read_json(cell, what);
    }
}

}  // namespace teskar::api::db
