#include "app/services/reports/report_search.hpp"

#include <algorithm>
#include <limits>

#include "app/case_fold.hpp"
#include "app/data_model/report_search_index.hpp"
#include "app/db/column_type.hpp"
#include "app/documents/unicode_text.hpp"
#include "app/text.hpp"

namespace teskar::api::reports {
namespace {

// SQLite: candidates looked at in a search's first round (at least four times its
// limit); each later round looks at eight times as many, until all have been.
constexpr std::int64_t kFirstRoundRows = 400;
constexpr std::int64_t kRoundGrowth = 8;
// PostgreSQL: the newest rows read before the index is asked (at least four times the
// search's limit).
constexpr std::int64_t kNewestRowsRead = 2000;

std::int64_t first_round_rows(std::int64_t limit) { return std::max(kFirstRoundRows, 4 * limit); }

std::string like_pattern(const std::string& text) { return "%" + text + "%"; }

// The pieces of `text` between the wildcards "%" and "_".
std::vector<std::u32string> literal_pieces(const std::string& text) {
    std::vector<std::u32string> pieces(1);
    for (const char32_t c : documents::decode_utf8(text)) {
        if (c == U'%' || c == U'_')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

std::string fts_phrase(const std::u32string& piece) {
    std::string quoted = "\"";
    for (const char32_t c : piece) {
        if (c == U'"') quoted += '"';
        documents::append_utf8(quoted, c);
    }
    return quoted + "\"";
}

// pg_trgm finds trigrams only in runs of letters and digits.
bool has_three_letters_in_a_row(const std::u32string& piece) {
    int run = 0;
    for (const char32_t c : piece) {
        run = is_letter_or_digit(c) ? run + 1 : 0;
        if (run == 3) return true;
    }
    return false;
}

db::Value integer(std::int64_t value) { return db::to_value(value); }

db::Query<Report> newest_first(db::Session& session,
                               const std::vector<db::Condition<Report>>& conditions,
                               std::int64_t limit) {
    db::Query<Report> query = session.query<Report>();
    for (const auto& condition : conditions) query.where(condition);
    query.order_by(&Report::submitted_at, db::Order::Desc)
        .order_by(&Report::report_id, db::Order::Desc)
        .limit(limit);
    return query;
}

// SQLite: the reports behind the trigram table's keys from `lowest` up that pass
// `conditions`, newest first. CROSS JOIN keeps those keys as the outer loop, whatever
// other index a filter could use.
db::SqlFragment select_by_keys(const std::vector<db::Condition<Report>>& conditions,
                               const std::string& fts, std::int64_t lowest, std::int64_t limit) {
    const db::TableInfo& table = Report::table().info();
    db::SqlFragment statement{"SELECT ", {db::Value{fts}, integer(lowest)}};
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        statement.text +=
            (i ? ", " : "") + db::select_expression(db::quote_identifier(table.columns[i].name),
                                                    table.columns[i].type, db::Dialect::Sqlite);
    statement.text +=
        " FROM (SELECT report_id AS found FROM report_search_keys WHERE id IN (SELECT rowid "
        "FROM report_search WHERE report_search MATCH ? AND rowid >= ?)) AS candidates CROSS "
        "JOIN \"reports\" ON \"reports\".\"report_id\" = candidates.found";
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        statement.text += (i ? " AND (" : " WHERE (") + conditions[i].fragment.text + ")";
        statement.params.insert(statement.params.end(), conditions[i].fragment.params.begin(),
                                conditions[i].fragment.params.end());
    }
    statement.text +=
        " ORDER BY \"reports\".\"submitted_at\" DESC, \"reports\".\"report_id\" DESC LIMIT ?";
    statement.params.push_back(integer(limit));
    return statement;
}

// SQLite: the candidates come from the trigram table by key, highest first, in rounds.
// After a round of the candidates down to key `lowest`, the answer is final when it is
// full and every lower key was submitted before its last row: a lower key's submission
// is at most the newest submission that the highest key below `lowest` records.
db::TableRows<Report> search_by_keys(db::Session& session,
                                     const std::vector<db::Condition<Report>>& conditions,
                                     const std::string& fts, std::int64_t limit) {
    for (std::int64_t rows = first_round_rows(limit);; rows *= kRoundGrowth) {
        const std::optional<std::int64_t> lowest = session.scalar<std::int64_t>(
            "SELECT rowid FROM report_search WHERE report_search MATCH :fts ORDER BY rowid "
            "DESC LIMIT 1 OFFSET :skipped",
            {db::Value{fts}, integer(rows - 1)});
        db::TableRows<Report> found{
            session
                .select(select_by_keys(conditions, fts,
                                       lowest.value_or(std::numeric_limits<std::int64_t>::min()),
                                       limit))
                .rows};
        if (!lowest) return found;  // every candidate was looked at
        if (static_cast<std::int64_t>(found.size()) < limit) continue;
        const std::optional<std::int64_t> older_may_rank = session.scalar<std::int64_t>(
            "SELECT newest_submitted_at >= (SELECT submitted_at FROM reports WHERE report_id = "
            ":last) FROM report_search_keys WHERE id < :lowest ORDER BY id DESC LIMIT 1",
            {db::Value{found.row(found.size() - 1).report_id}, integer(*lowest)});
        if (older_may_rank.value_or(0) == 0) return found;
    }
}

// PostgreSQL: the newest rows are read first, as the scan would read them (a frequent
// text fills the answer there, and the planner would fetch every row the GIN index
// names before sorting); only when they do not fill it does the index bring the rest.
// The first answer is final when full: every other row was submitted before its rows.
db::TableRows<Report> search_newest_first(db::Session& session,
                                          std::vector<db::Condition<Report>> conditions,
                                          const std::string& pattern, std::int64_t limit) {
    const std::optional<DateTime> since = session.scalar<DateTime>(
        // Ordered by the column, not the selected text (which could use no index).
        "SELECT CAST(submitted_at AS TEXT) FROM reports ORDER BY reports.submitted_at DESC "
        "LIMIT 1 OFFSET :skipped",
        {integer(std::max(kNewestRowsRead, 4 * limit) - 1)});
    if (since) {
        db::Query<Report> newest = newest_first(session, conditions, limit);
        newest.where(db::ge(&Report::submitted_at, *since));
        db::TableRows<Report> found = newest.rows();
        if (static_cast<std::int64_t>(found.size()) == limit) return found;
    }
    conditions.push_back(db::Condition<Report>{
        {data_model::report_search_text_expression() + " LIKE lower(?) ESCAPE '\\'",
         {db::Value{db::detail::escape_backslashes(pattern)}}}});
    return newest_first(session, conditions, limit).rows();
}

}  // namespace

std::optional<std::string> index_query(const std::string& text, db::Dialect dialect) {
    if (!is_utf8(text) || text.find('\0') != std::string::npos) return std::nullopt;
    const std::vector<std::u32string> pieces = literal_pieces(text);
    if (dialect == db::Dialect::Postgresql) {
        if (std::any_of(pieces.begin(), pieces.end(), has_three_letters_in_a_row))
            return like_pattern(text);
        return std::nullopt;
    }
    std::string query;
    for (const std::u32string& piece : pieces) {
        if (piece.size() < 3) continue;  // the trigram tokenizer finds nothing shorter
        if (!query.empty()) query += " AND ";
        query += fts_phrase(piece);
    }
    if (query.empty()) return std::nullopt;
    return query;
}

db::Condition<Report> matches_search(const std::string& text) {
    const std::string pattern = like_pattern(text);
    std::optional<db::Condition<Report>> any;
    for (const auto member : data_model::kSearchedReportColumns) {
        const db::Condition<Report> one = db::like_without_case(member, pattern);
        any = any ? *any || one : one;
    }
    return *any;
}

db::TableRows<Report> newest_reports(db::Session& session,
                                     const std::vector<db::Condition<Report>>& conditions,
                                     std::int64_t limit) {
    return newest_first(session, conditions, limit).rows();
}

db::TableRows<Report> search_reports(db::Session& session,
                                     std::vector<db::Condition<Report>> conditions,
                                     const std::string& text, std::int64_t limit) {
    conditions.push_back(matches_search(text));
    const std::optional<std::string> indexed = index_query(text, session.dialect());
    if (!indexed) return newest_reports(session, conditions, limit);
    if (session.dialect() == db::Dialect::Sqlite)
        return search_by_keys(session, conditions, *indexed, limit);
    return search_newest_first(session, std::move(conditions), *indexed, limit);
}

}  // namespace teskar::api::reports
