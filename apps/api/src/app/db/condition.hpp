#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "app/db/case_fold_sql.hpp"
#include "app/db/sql_text.hpp"
#include "app/db/table.hpp"

namespace teskar::api::db {

// A filter on rows of `Row`, built only from member pointers of its declaration and
// values (bound as parameters); combine with && and ||.
template <class Row>
struct Condition {
    SqlFragment fragment;
};

namespace detail {

template <class Row, class M>
std::string quoted_column(M Row::*member) {
    const auto& table = Row::table();
    return quote_identifier(table.columns()[table.index_of(member)].name);
}

template <class Row, class M, class V>
Condition<Row> compare(M Row::*member, const char* op, const V& value) {
    const Value bound = to_value(M(value));
    if (is_null_value(bound)) {
        // "= NULL" matches nothing; a null value asks for the null test.
        const std::string test = std::string(op) == "<>" ? " IS NOT NULL" : " IS NULL";
        return {{quoted_column(member) + test, {}}};
    }
    return {{quoted_column(member) + " " + op + " ?", {bound}}};
}

template <class Row>
Condition<Row> combine(const Condition<Row>& left, const char* op, const Condition<Row>& right) {
    Condition<Row> joined{{"(" + left.fragment.text + ") " + op + " (" + right.fragment.text + ")",
                           left.fragment.params}};
    joined.fragment.params.insert(joined.fragment.params.end(), right.fragment.params.begin(),
                                  right.fragment.params.end());
    return joined;
}

// `text` as a LIKE pattern that matches it literally (escape character "\").
std::string escape_like(const std::string& text);
// `pattern` with "\" doubled: its wildcards stay, its backslashes match themselves.
std::string escape_backslashes(const std::string& pattern);

}  // namespace detail

// Comparisons; eq/ne with a null (std::nullopt) value test for NULL.
template <class Row, class M, class V>
Condition<Row> eq(M Row::*member, const V& value) {
    return detail::compare(member, "=", value);
}
template <class Row, class M, class V>
Condition<Row> ne(M Row::*member, const V& value) {
    return detail::compare(member, "<>", value);
}
template <class Row, class M, class V>
Condition<Row> lt(M Row::*member, const V& value) {
    return detail::compare(member, "<", value);
}
template <class Row, class M, class V>
Condition<Row> le(M Row::*member, const V& value) {
    return detail::compare(member, "<=", value);
}
template <class Row, class M, class V>
Condition<Row> gt(M Row::*member, const V& value) {
    return detail::compare(member, ">", value);
}
template <class Row, class M, class V>
Condition<Row> ge(M Row::*member, const V& value) {
    return detail::compare(member, ">=", value);
}

// The column holds one of `values`; an empty list matches no row.
template <class Row, class M>
Condition<Row> in(M Row::*member, const std::vector<std::type_identity_t<M>>& values) {
    if (values.empty()) return {{"1 = 0", {}}};
    Condition<Row> condition{{detail::quoted_column(member) + " IN (", {}}};
    for (std::size_t i = 0; i < values.size(); ++i) {
        condition.fragment.text += i ? ", ?" : "?";
        condition.fragment.params.push_back(to_value(values[i]));
    }
    condition.fragment.text += ")";
    return condition;
}

template <class Row, class M>
Condition<Row> is_null(M Row::*member) {
    return {{detail::quoted_column(member) + " IS NULL", {}}};
}
template <class Row, class M>
Condition<Row> not_null(M Row::*member) {
    return {{detail::quoted_column(member) + " IS NOT NULL", {}}};
}

// The database's LIKE with `pattern` as given ("%" and "_" are wildcards). SQLite
// compares ASCII letters without case, PostgreSQL with case.
template <class Row, class M>
Condition<Row> like(M Row::*member, const std::string& pattern) {
    return {{detail::quoted_column(member) + " LIKE ?", {Value{pattern}}}};
}

// The column equals `text` without regard to letter case, folded as fold_case folds on
// both databases (the fold a unique index over case_folded(column) compares).
template <class Row, class M>
Condition<Row> folded_eq(M Row::*member, const std::string& text) {
    return {{case_folded(detail::quoted_column(member)) + " = " + case_folded("?"), {Value{text}}}};
}

// The column contains `text` literally, without regard to case, on both databases.
template <class Row, class M>
Condition<Row> contains(M Row::*member, const std::string& text) {
    return {{"lower(" + detail::quoted_column(member) + ") LIKE lower(?) ESCAPE '\\'",
             {Value{"%" + detail::escape_like(text) + "%"}}}};
}

// The lower-cased column matches the lower-cased LIKE `pattern`: "%" and "_" are
// wildcards, "\" an ordinary character, on both databases.
template <class Row, class M>
Condition<Row> like_without_case(M Row::*member, const std::string& pattern) {
    return {{"lower(" + detail::quoted_column(member) + ") LIKE lower(?) ESCAPE '\\'",
             {Value{detail::escape_backslashes(pattern)}}}};
}

template <class Row>
Condition<Row> operator&&(const Condition<Row>& left, const Condition<Row>& right) {
    return detail::combine(left, "AND", right);
}
template <class Row>
Condition<Row> operator||(const Condition<Row>& left, const Condition<Row>& right) {
    return detail::combine(left, "OR", right);
}

}  // namespace teskar::api::db
