#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "app/db/column_type.hpp"
#include "app/db/value.hpp"

namespace teskar::api::db {

// What a column declaration may add to its name and type. Nullability comes from the
// member: std::optional members are the nullable columns.
struct ColumnOptions {
    bool primary_key = false;
    bool autoincrement = false;  // integer key assigned by the database on insert
    bool unique = false;
    bool index = false;
    const char* references = nullptr;  // foreign key, "table.column"
    bool default_now = false;          // an unset date-time takes the insert's time
    bool stamped = false;              // also set to the current time by every update
};

struct ColumnInfo {
    std::string name;
    ColumnType type;
    bool nullable = false;
    bool primary_key = false;
    bool autoincrement = false;
    bool unique = false;
    bool index = false;
    std::string references_table;  // empty: no foreign key
    std::string references_column;
    bool default_now = false;
    bool stamped = false;
};

// A table's name and columns in their declared order, without the row type.
struct TableInfo {
    std::string name;
    std::vector<ColumnInfo> columns;

    const ColumnInfo& primary_key() const;
    const ColumnInfo* find(std::string_view column) const;
};

// Reads and writes one column of a row through its member.
template <class Row>
struct ColumnAccess {
    std::function<Value(const Row&)> get;
    std::function<void(Row&, const Value&)> set;
    // Date-time columns only: sets the member to `now` (when `only_if_unset`, only a
    // member still at its zero value).
    std::function<void(Row&, const DateTime& now, bool only_if_unset)> stamp;
    std::size_t offset = 0;
    std::type_index member_type = typeid(void);
};

template <class Row>
struct ColumnDecl {
    ColumnInfo info;
    ColumnAccess<Row> access;
};

namespace detail {

template <class Row>
const Row& probe_row() {
    static const Row probe{};
    return probe;
}

template <class Row, class M>
std::size_t member_offset(M Row::*member) {
    const Row& probe = probe_row<Row>();
    return static_cast<std::size_t>(reinterpret_cast<const char*>(&(probe.*member)) -
                                    reinterpret_cast<const char*>(&probe));
}

template <class T>
bool fits(ColumnKind kind) {
    if constexpr (std::is_same_v<T, bool>)
        return kind == ColumnKind::Boolean;
    else if constexpr (std::is_integral_v<T>)
        return kind == ColumnKind::Integer;
    else if constexpr (std::is_floating_point_v<T>)
        return kind == ColumnKind::Float;
    else if constexpr (std::is_same_v<T, std::string>)
        return kind == ColumnKind::Text || kind == ColumnKind::LongText;
    else if constexpr (std::is_same_v<T, DateTime>)
        return kind == ColumnKind::DateTime;
    else if constexpr (std::is_same_v<T, Json>)
        return kind == ColumnKind::Json;
    else
        return false;
}

void check_declaration(const std::string& table, const TableInfo& info);

}  // namespace detail

// One column of a table declaration: the member, the column name, its type and rules.
template <class Row, class M>
ColumnDecl<Row> column(M Row::*member, std::string name, ColumnType type,
                       ColumnOptions options = {}) {
    using Stored = unwrap_optional_t<M>;
    if (!detail::fits<Stored>(type.kind))
        throw std::logic_error("column " + name + ": member type does not fit the column type");
    ColumnDecl<Row> decl;
    ColumnInfo& info = decl.info;
    info.name = std::move(name);
    info.type = type;
    info.nullable = is_optional_v<M>;
    info.primary_key = options.primary_key;
    info.autoincrement = options.autoincrement;
    info.unique = options.unique;
    info.index = options.index;
    if (options.references) {
        const std::string target = options.references;
        const auto dot = target.find('.');
        if (dot == std::string::npos)
            throw std::logic_error("column " + info.name + ": foreign key must be table.column");
        info.references_table = target.substr(0, dot);
        info.references_column = target.substr(dot + 1);
    }
    info.default_now = options.default_now || options.stamped;
    info.stamped = options.stamped;
    if (info.default_now && !std::is_same_v<M, DateTime>)
        throw std::logic_error("column " + info.name + ": only a required date-time takes now");

    const std::string what = info.name;
    decl.access.get = [member](const Row& row) { return to_value(row.*member); };
    decl.access.set = [member, what](Row& row, const Value& cell) {
        row.*member = from_value<M>(cell, what);
    };
    if constexpr (std::is_same_v<M, DateTime>) {
        decl.access.stamp = [member](Row& row, const DateTime& now, bool only_if_unset) {
            if (!only_if_unset || row.*member == DateTime{}) row.*member = now;
        };
    }
    decl.access.offset = detail::member_offset(member);
    decl.access.member_type = typeid(M);
    return decl;
}

// The one declaration of a table class: its name and columns, in order. Drives table
// creation, inserts, updates and reads.
template <class Row>
class Table {
  public:
    Table(std::string name, std::vector<ColumnDecl<Row>> columns) {
        info_.name = std::move(name);
        for (auto& decl : columns) {
            info_.columns.push_back(std::move(decl.info));
            access_.push_back(std::move(decl.access));
        }
        detail::check_declaration(info_.name, info_);
        for (std::size_t i = 0; i < info_.columns.size(); ++i)
            if (info_.columns[i].primary_key) key_ = i;
    }

    const TableInfo& info() const { return info_; }
    const std::string& name() const { return info_.name; }
    const std::vector<ColumnInfo>& columns() const { return info_.columns; }
    const ColumnAccess<Row>& access(std::size_t index) const { return access_.at(index); }
    std::size_t key_index() const { return key_; }

    // The position of the column declared for `member`; a member without a column is
    // a programming error (std::logic_error).
    template <class M>
    std::size_t index_of(M Row::*member) const {
        const std::size_t offset = detail::member_offset(member);
        for (std::size_t i = 0; i < access_.size(); ++i)
            if (access_[i].offset == offset && access_[i].member_type == typeid(M)) return i;
        throw std::logic_error("table " + info_.name + ": member has no column");
    }

  private:
    TableInfo info_;
    std::vector<ColumnAccess<Row>> access_;
    std::size_t key_ = 0;
};

}  // namespace teskar::api::db
