#pragma once

#include <string>

#include "app/db/dialect.hpp"

namespace teskar::api::db {

enum class ColumnKind { Integer, Text, LongText, Float, Boolean, DateTime, Json };

struct ColumnType {
    ColumnKind kind = ColumnKind::Text;
    int length = 0;  // text(N) only

    bool operator==(const ColumnType&) const = default;
};

constexpr ColumnType integer() { return {ColumnKind::Integer, 0}; }
constexpr ColumnType text(int length) { return {ColumnKind::Text, length}; }
constexpr ColumnType long_text() { return {ColumnKind::LongText, 0}; }
constexpr ColumnType floating() { return {ColumnKind::Float, 0}; }
constexpr ColumnType boolean() { return {ColumnKind::Boolean, 0}; }
constexpr ColumnType date_time() { return {ColumnKind::DateTime, 0}; }
constexpr ColumnType json() { return {ColumnKind::Json, 0}; }

// The column type in CREATE TABLE: "VARCHAR(80)" on SQLite, "varchar(80)" on PostgreSQL.
std::string ddl_type(const ColumnType& type, Dialect dialect);

// How a quoted column is selected so that every driver hands back a form the
// readers take without loss: date-times as text on SQLite; PostgreSQL's text rows
// already are.
std::string select_expression(const std::string& quoted_column, const ColumnType& type,
                              Dialect dialect);

}  // namespace teskar::api::db
