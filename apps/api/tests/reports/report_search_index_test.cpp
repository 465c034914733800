// The report search through its index against the same search reading the whole table,
// on a real SQLite file and PostgreSQL: awkward texts, short and wild searches, the
// other list filters and limits, after updates, deletes and an upgrade of an older file.
#include "app/data_model/report_search_index.hpp"

#include <gtest/gtest.h>

#include <random>

#include "app/data_model/runtime_schema.hpp"
#include "app/data_model/tables.hpp"
#include "app/db/query.hpp"
#include "app/db/schema.hpp"
#include "app/services/reports/report_access.hpp"
#include "app/services/reports/report_search.hpp"
#include "app/services/reports/report_views.hpp"
#include "app/text.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_test_database.hpp"

namespace teskar::test {
namespace {

using namespace api;
using reports::ReportListFilters;

// Texts that a trigram index and a LIKE could treat differently.
const std::vector<std::string> kTexts = {"North Gate",
                                         "north gate",
                                         "NORTH GATE",
                                         "Nörth Gäte",
                                         "École du Nord",
                                         "école",
                                         "ÉCOLE",
                                         "Straße 5",
                                         "STRASSE",
                                         "Дверь открыта",
                                         "ДВЕРЬ",
                                         "дверь",
                                         "ΣΟΦΙΑ",
                                         "σοφια",
                                         "İstanbul",
                                         "istanbul",
                                         "\u212A-9 unit",
                                         "\uFB01re door",
                                         "50% done",
                                         "Load 50%",
                                         "Kim_Lee",
                                         "Kim Lee",
                                         "kim-lee",
                                         "C:\\temp\\x",
                                         "back\\\\slash",
                                         "100%_sure",
                                         "\"quoted\" text",
                                         "tab\tand\nnewline",
                                         "   ",
                                         "",
                                         "emoji 🚪 door",
                                         "🚪🚪🚪",
                                         "a",
                                         "ab",
                                         "abc",
                                         "gat",
                                         "gate",
                                         "__",
                                         "%%"};

// Texts too long for the short columns.
const std::vector<std::string> kLongTexts = {
    std::string(1000, 'x') + "needle" + std::string(1000, 'y'), [] {
        // Gives 1000 characters that repeat the same few trigrams, whereas the text before it
        // hides a single "needle" between two runs of 1000 letters.
        std::string gates;
        for (int i = 0; i < 200; ++i) gates += "gate ";
        return gates;
    }()};

// Mixes searches of one or two characters, too short for a trigram, with wildcards, quotes,
// backslashes, letters whose case folding is irregular, and parts of report ids. "zzz-nothing"
// occurs in none of the texts.
const std::vector<std::string> kSearches = {"a",
                                            "ab",
                                            "abc",
                                            "gat",
                                            "gate",
                                            "north gate",
                                            "NORTH",
                                            "nörth",
                                            "École",
                                            "école",
                                            "ÉCOLE",
                                            "straße",
                                            "strasse",
                                            "дверь",
                                            "ДВЕРЬ",
                                            "σοφια",
                                            "ΣΟΦΙΑ",
                                            "istanbul",
                                            "İstanbul",
                                            "k-9",
                                            "\uFB01re",
                                            "fire",
                                            "50%",
                                            "50% d",
                                            "kim_lee",
                                            "kim lee",
                                            "_",
                                            "%",
                                            "\\",
                                            "c:\\temp",
                                            "\"quoted\"",
                                            "🚪",
                                            "🚪🚪",
                                            "🚪🚪🚪",
                                            "rpt-",
                                            "needle",
                                            "xxxneedleyyy",
                                            "n_rth g%te",
                                            "%%%",
                                            "a_c",
                                            "tab\tand",
                                            "gate gate gate",
                                            std::string(60, 'x'),
                                            "zzz-nothing",
                                            "lot",
                                            "o_e",
                                            "RPT-TEST-0001",
                                            "-0002"};

const std::vector<std::string> kSites = {"Harbour", "Depot", "Airport"};
const std::vector<std::string> kStatuses = {"Open", "Resolved", "Closed"};
// "officer" is the account the staff filter set signs in as, so its scope covers only part of the
// reports. The empty name leaves a report without submitter or assignee.
const std::vector<std::string> kPeople = {"staff", "officer", "dispatcher", ""};

// More than the newest rows PostgreSQL reads before it asks the index.
constexpr int kReports = 2200;

// Starts from a database without tables, because each test decides when the index is created:
// before the reports or after them. The tests then compare the product's list with a plain scan
// over the same rows.
class ReportSearchIndex : public BackendDatabaseTest<Schema::None> {
  protected:
    db::Engine& engine() { return database_->engine(); }

    // Reports with random texts, out of submission order, some submitted at the same
    // moment.
    void add_reports(int first, int count) {
        // All reports go in under one commit. Number ranges of separate calls must not overlap,
        // since the number makes the report id.
        db::Session session(engine());
        for (int i = first; i < first + count; ++i) {
            Report report = random_report(i);
            session.add(report);
        }
        session.commit();
    }

    Report random_report(int number) {
        Report report;
        // Padding to five digits gives ids such as RPT-TEST-00042, which change_reports rebuilds
        // from the number to find the same report again.
        char id[32];
        std::snprintf(id, sizeof id, "RPT-TEST-%05d", number);
        report.report_id = id;
        // The minute ranges from -59 to 2199, so a report can lie before base_, and number order
        // says nothing about time order.
        const int minute = pick(kReports) - (number % 7 == 0 ? 0 : pick(kReports) % 60);
        // Every eleventh number lands on minute 5. Among the first 2200 that makes 200 reports
        // with the same moment, which only the report id can put in order.
        report.submitted_at = base_.plus_seconds(60.0 * (number % 11 == 0 ? 5 : minute));
        report.last_updated = report.submitted_at;
        // The site name always comes first, so each report has some text here even when text()
        // yields nothing.
        report.site = kSites[pick(kSites.size())] + " " + text();
        report.location_area = text();
        report.category = text();
        report.comments = text() + " " + long_text();
        report.people_involved = text();
        report.actions_taken = long_text();
        report.status = kStatuses[pick(kStatuses.size())];
        report.submitted_by = kPeople[pick(kPeople.size())];
        report.assigned_to = kPeople[pick(kPeople.size())];
        return report;
    }

    // Empty about one time in three, and otherwise one of kTexts, which itself includes an empty
    // and a blank text.
    std::string text() { return pick(3) == 0 ? "" : kTexts[pick(kTexts.size())]; }
    // Long about one time in twenty. Only comments and actions_taken draw from here, because the
    // other columns are too short.
    std::string long_text() { return pick(20) == 0 ? kLongTexts[pick(kLongTexts.size())] : text(); }
    // Yields 0 to below - 1, so below must not be zero. Each call advances the shared generator,
    // and one more pick anywhere changes all the reports that follow.
    int pick(std::size_t below) { return static_cast<int>(random_() % below); }

    // Every search, with each set of filters and limits: the list through the index
    // equals the list reading the whole table.
    void expect_index_answers_as_the_scan() {
        // Runs 48 searches with 4 filter sets and 3 limits, 576 comparisons in all. The manager
        // sets cover the filters, and the staff set covers the scope.
        const User manager{.username = "manager", .role = "manager"};
        const User staff{.username = "officer", .role = "staff"};
        struct Filters {
            const User* user;
            ReportListFilters filters;
        };
        const std::vector<Filters> filter_sets = {
            {&manager, {}},
            {&manager, {.status = "Open"}},
            {&manager, {.status = "Closed", .assigned_to = "dispatcher"}},
            {&staff, {}},
        };
        // Both lists are read through this one session, so they are compared on the same stored
        // rows.
        db::Session session(engine(), db::TransactionMode::Read);
        int answered = 0;
        for (const std::string& search : kSearches) {
            for (const Filters& set : filter_sets) {
                // Limits of 1 and 7 cut off most matches, so a wrong order shows up as a wrong set
                // of ids. 1000 still cuts searches such as "%" that match nearly every report.
                for (const std::int64_t limit : {1, 7, 1000}) {
                    ReportListFilters filters = set.filters;
                    filters.search = search;
                    filters.limit = limit;
                    SCOPED_TRACE("search \"" + search + "\", limit " + std::to_string(limit) +
                                 ", as " + set.user->username + ", status " +
                                 filters.status.value_or("any"));
                    const std::vector<std::string> found =
                        ids(reports::list_reports(session, *set.user, filters));
                    // Compares ids in order, not just as a set. A difference ends this method at
                    // once, but the calling test carries on.
                    ASSERT_EQ(found, ids(scan(session, *set.user, filters)));
                    answered += !found.empty();
                }
            }
        }
        // Most searches find something: the comparison is not of empty lists.
        EXPECT_GT(answered, 250);
        if (GetParam() == Backend::Sqlite) {
            // Throws when the index disagrees with the rows it was made from.
            db::Session check(engine());
            // Stores no row: SQLite's full-text index takes a value written to the column named
            // like the table as a command. It needs a session of its own, since the one above is
            // opened for reading.
            check.execute("INSERT INTO report_search (report_search) VALUES ('integrity-check')");
        }
    }

    // The same list by the rule alone, which reads the whole table.
    db::TableRows<Report> scan(db::Session& session, const User& user,
                               const ReportListFilters& filters) {
        // Serves as the reference answer, so it must not go through the index query that
        // list_reports may use. It applies the same filters and scope but tests every row with
        // matches_search.
        db::Query<Report> query = session.query<Report>();
        if (filters.status) query.where(db::eq(&Report::status, *filters.status));
        if (filters.assigned_to) query.where(db::eq(&Report::assigned_to, *filters.assigned_to));
        // The search must be set, as it is dereferenced without a check. A search that is blank
        // after trimming adds no condition and so matches every report.
        const std::string text = trim(*filters.search);
        if (!text.empty()) query.where(reports::matches_search(text));
        // The report id settles ties in submitted_at. Without it, reports of the same moment could
        // come in any order, and a limit could cut off different ones in the two lists.
        reports::apply_scope(query, user)
            .order_by(&Report::submitted_at, db::Order::Desc)
            .order_by(&Report::report_id, db::Order::Desc)
            .limit(filters.limit);
        return query.rows();
    }

    static std::vector<std::string> ids(const db::TableRows<Report>& rows) {
        std::vector<std::string> found;
        for (std::size_t i = 0; i < rows.size(); ++i) found.push_back(rows.row(i).report_id);
        return found;
    }

    // Texts changed in place, reports moved in time or renamed, reports removed, and
    // older reports added late.
    void change_reports() {
        db::Session session(engine());
        // Visits every third report and leaves the rest as they were. Each visited report is
        // either removed or changed in exactly one way, chosen by its number: 9 is removed, 12
        // gets a new status, 21 new comments, 6 a longer location and 3 a new time.
        for (int i = 0; i < kReports; i += 3) {
            char id[32];
            std::snprintf(id, sizeof id, "RPT-TEST-%05d", i);
            std::optional<Report> report = session.get<Report>(std::string(id));
            ASSERT_TRUE(report);
            if (i % 9 == 0) {
                // A removed report must not reach the update at the end of the loop, so the loop
                // moves on here.
                session.remove(*report);
                continue;
            }
            if (i % 4 == 0) report->status = "Open";  // no searched text changes
            if (i % 4 == 1) report->comments = text();
            if (i % 4 == 2) report->location_area += " north gate";
            if (i % 4 == 3) report->submitted_at = base_.plus_seconds(60.0 * pick(kReports));
            session.update(*report);
        }
        // Matches numbers 20 to 29, of which 27 was removed above. The change is plain SQL on the
        // key itself, so the index has to follow a write that does not pass through
        // session.update.
        session.execute(
            "UPDATE reports SET report_id = 'RPT-RENAMED-' || report_id WHERE "
            "report_id LIKE 'RPT-TEST-0002%'");
        session.commit();
        // Runs after the commit because add_reports opens its own session, and SQLite allows one
        // writer at a time. Numbers start at kReports to avoid ids already used, while the times
        // fall among those of the older reports.
        add_reports(kReports, 300);
    }

    // The fixed seed gives the same reports on each run of a build, so a failure can be repeated.
    std::mt19937 random_{20261217};
    const DateTime base_ = *parse_datetime("2026-03-01 08:00:00");
};

// The index exists before the first report here, so it is filled by the writes alone. The first
// comparison covers inserts; the second covers updates, removals, renames and late additions.
TEST_P(ReportSearchIndex, FindsWhatTheScanFindsAfterCreatesUpdatesAndDeletes) {
    data_model::ensure_runtime_schema(engine());
    add_reports(0, kReports);
    expect_index_answers_as_the_scan();
    change_reports();
    expect_index_answers_as_the_scan();
}

TEST_P(ReportSearchIndex, AnUpgradedDatabaseGetsTheIndexOverItsReports) {
    // The tables as the earlier schema made them: no search index.
    db::create_tables(engine(), data_model::tables());
    // The reports must be stored before the schema is brought up to date. Otherwise the index
    // would fill through ordinary inserts and the upgrade would have nothing to build from.
    add_reports(0, kReports);
    data_model::ensure_runtime_schema(engine());
    db::Session session(engine());
    if (GetParam() == Backend::Sqlite) {
        // Reports stored before the upgrade are in the index.
        EXPECT_GT(session.scalar<std::int64_t>("SELECT count(*) FROM report_search WHERE "
                                               "report_search MATCH '\"north gate\"'"),
                  0);
    } else {
        // With sequential scans discouraged, the planner takes the index wherever it can. If the
        // expression in the query no longer fitted the index, its name would be absent from the
        // plan even so. SET LOCAL lasts only until the transaction ends.
        session.execute("SET LOCAL enable_seqscan = off");
        std::string plan;
        // EXPLAIN returns the plan as one row per line, and the index may be named on any of them,
        // so the lines are joined before the search.
        for (const auto& row :
             session
                 .select("EXPLAIN SELECT report_id FROM reports WHERE " +
                         data_model::report_search_text_expression() + " LIKE '%north gate%'")
                 .rows)
            plan += db::read_text(row.at(0), "plan") + "\n";
        EXPECT_NE(plan.find("ix_reports_search"), std::string::npos) << plan;
    }
    // Ends the transaction, and with it the planner setting, before the comparison. An open
    // transaction could also hold locks that the second schema run has to wait for.
    session.rollback();
    expect_index_answers_as_the_scan();
    // A second upgrade finds the index in place and changes nothing.
    data_model::ensure_runtime_schema(engine());
    // Comparing again shows that the repeated schema run neither emptied the index nor filled it
    // twice.
    expect_index_answers_as_the_scan();
}

TESKAR_ON_BOTH_BACKENDS(Backends, ReportSearchIndex);

// Needs no database: it checks only how a search text becomes an index query. An empty result
// means the index cannot serve the text.
TEST(ReportSearchIndexQuery, ServesOnlyWhatTheIndexCanFind) {
    struct Case {
        std::string text;
        db::Dialect dialect;
        std::optional<std::string> query;
    };
    // Wildcards split the text, and a piece needs three characters to count: "ab_cd%ef" leaves
    // only pairs, while "a%bcd_ef" leaves "bcd". For SQLite each piece is a quoted phrase with
    // inner quotes doubled. PostgreSQL builds trigrams from letters and digits only, so "a-b-c"
    // and the emoji give none. The bytes C3 28 are not valid UTF-8, and the text with a zero byte
    // needs its length given, or it would end at "abc".
    const std::vector<Case> cases = {
        {"north gate", db::Dialect::Sqlite, "\"north gate\""},
        {"ab", db::Dialect::Sqlite, std::nullopt},
        {"ab_cd%ef", db::Dialect::Sqlite, std::nullopt},
        {"a%bcd_ef", db::Dialect::Sqlite, "\"bcd\""},
        {"say \"hi\"%there", db::Dialect::Sqlite, "\"say \"\"hi\"\"\" AND \"there\""},
        {"🚪🚪🚪", db::Dialect::Sqlite, "\"🚪🚪🚪\""},
        {"\xC3\x28xyz", db::Dialect::Sqlite, std::nullopt},
        {std::string("abc\0def", 7), db::Dialect::Sqlite, std::nullopt},
        {"north gate", db::Dialect::Postgresql, "%north gate%"},
        {"éco", db::Dialect::Postgresql, "%éco%"},
        {"a-b-c", db::Dialect::Postgresql, std::nullopt},
        {"🚪🚪🚪", db::Dialect::Postgresql, std::nullopt},
        {"ab_cd", db::Dialect::Postgresql, std::nullopt},
        {"\xC3\x28xyz", db::Dialect::Postgresql, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(reports::index_query(c.text, c.dialect), c.query);
    }
}

}  // namespace
}  // namespace teskar::test
