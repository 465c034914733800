#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "app/data_model/tables.hpp"
#include "app/db/row_json.hpp"
#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_all_models.hpp"
#include "support/db_listed_schema.hpp"
#include "support/db_schema_reader.hpp"
#include "support/db_test_database.hpp"

namespace teskar::test {
namespace {

using namespace api;
using db::Session;

bool has(const std::string& rules, const std::string& word) {
    return rules.find(word) != std::string::npos;
}

// "index" as a rule of its own, not the word inside "unique index".
bool indexed(const std::string& rules) {
    return rules == "index" || rules.rfind("index,", 0) == 0 || has(rules, ", index");
}

// The stored type each listed type must have on each database.
std::string stored_type(const std::string& listed, Backend backend) {
    const bool sqlite = backend == Backend::Sqlite;
    if (listed.rfind("text(", 0) == 0) {
        const std::string length = listed.substr(5, listed.size() - 6);
        return sqlite ? "VARCHAR(" + length + ")" : "character varying(" + length + ")";
    }
    if (listed == "integer") return sqlite ? "INTEGER" : "integer";
    if (listed == "long text") return sqlite ? "TEXT" : "text";
    if (listed == "float") return sqlite ? "FLOAT" : "double precision";
    if (listed == "boolean") return sqlite ? "BOOLEAN" : "boolean";
    if (listed == "date-time") return sqlite ? "DATETIME" : "timestamp without time zone";
    if (listed.rfind("JSON", 0) == 0) return sqlite ? "JSON" : "json";
    ADD_FAILURE() << "unknown listed type " << listed;
    return {};
}

// "foreign key to users.username" -> "users.username".
std::optional<std::string> listed_reference(const std::string& rules) {
    const std::string marker = "foreign key to ";
    const auto at = rules.find(marker);
    if (at == std::string::npos) return std::nullopt;
    return rules.substr(at + marker.size());
}

class DbSchema : public BackendDatabaseTest<Schema::None> {
  protected:
    void SetUp() override {
        BackendDatabaseTest::SetUp();
        if (!database_) return;
        data_model::create_missing_tables(database_->engine());
    }
    Session session() { return Session(database_->engine()); }
};

TEST_P(DbSchema, EveryListedTableIsStoredWithItsColumnsInOrder) {
    Session s = session();
    for (const ListedTable& table : listed_tables()) {
        SCOPED_TRACE(table.name);
        const auto stored = stored_columns(s, table.name);
        ASSERT_EQ(stored.size(), table.columns.size());
        for (std::size_t i = 0; i < stored.size(); ++i) {
            const ListedColumn& listed = table.columns[i];
            SCOPED_TRACE(listed.name);
            EXPECT_EQ(stored[i].name, listed.name);
            EXPECT_EQ(stored[i].type, stored_type(listed.type, GetParam()));
            EXPECT_EQ(stored[i].nullable, has(listed.rules, "nullable"));
            EXPECT_EQ(stored[i].primary_key, has(listed.rules, "primary key"));
        }
    }
}

// Indexes the service adds beyond the listed ones, for its own queries.
const std::map<std::string, std::vector<std::string>> kAddedIndexes = {
    {"reports", {"submitted_at"}},  // the report list, newest first
};

TEST_P(DbSchema, IndexesUniqueConstraintsAndForeignKeysFollowTheRules) {
    Session s = session();
    for (const ListedTable& table : listed_tables()) {
        SCOPED_TRACE(table.name);
        std::map<std::string, bool> indexes;  // column -> unique
        for (const StoredIndex& index : stored_indexes(s, table.name))
            indexes[index.column] = index.unique;
        std::map<std::string, bool> expected;
        std::map<std::string, std::string> expected_keys;
        for (const ListedColumn& column : table.columns) {
            if (has(column.rules, "unique"))
                expected[column.name] = true;
            else if (indexed(column.rules))
                expected[column.name] = false;
            if (const auto target = listed_reference(column.rules))
                expected_keys[column.name] = *target;
        }
        if (const auto added = kAddedIndexes.find(table.name); added != kAddedIndexes.end())
            for (const std::string& column : added->second) expected[column] = false;
        EXPECT_EQ(indexes, expected);
        EXPECT_EQ(stored_foreign_keys(s, table.name), expected_keys);
    }
}

TEST(DbDeclarations, TablesComeInTheListedOrderUnderTheirClassNames) {
    const std::map<std::string, const db::TableInfo*> by_class{
        {"User", &User::table().info()},
        {"Site", &Site::table().info()},
        {"CategoryDefinition", &CategoryDefinition::table().info()},
        {"UserPreference", &UserPreference::table().info()},
        {"EmailSettings", &EmailSettings::table().info()},
        {"DispatchEscalationSettings", &DispatchEscalationSettings::table().info()},
        {"RosterSettings", &RosterSettings::table().info()},
        {"GPSSettings", &GPSSettings::table().info()},
        {"PushDevice", &PushDevice::table().info()},
        {"AuditEvent", &AuditEvent::table().info()},
        {"OfficerStatus", &OfficerStatus::table().info()},
        {"Report", &Report::table().info()},
        {"ReportPhoto", &ReportPhoto::table().info()},
        {"ReportFollowUp", &ReportFollowUp::table().info()},
        {"EmailDelivery", &EmailDelivery::table().info()},
        {"DispatchOrder", &DispatchOrder::table().info()},
        {"DispatchEmailDelivery", &DispatchEmailDelivery::table().info()},
        {"Post", &Post::table().info()},
        {"Shift", &Shift::table().info()},
        {"GPSLocation", &GPSLocation::table().info()},
        {"GPSHistory", &GPSHistory::table().info()},
        {"EndOfShift", &EndOfShift::table().info()},
        {"EndOfShiftEmailDelivery", &EndOfShiftEmailDelivery::table().info()},
        {"EmergencyEvent", &EmergencyEvent::table().info()},
    };
    const auto& declared = data_model::tables();
    ASSERT_EQ(declared.size(), listed_tables().size());
    for (std::size_t i = 0; i < declared.size(); ++i) {
        const ListedTable& listed = listed_tables()[i];
        EXPECT_EQ(declared[i]->name, listed.name);
        ASSERT_TRUE(by_class.count(listed.class_name)) << listed.class_name;
        EXPECT_EQ(by_class.at(listed.class_name), declared[i]) << listed.class_name;
        for (const ListedColumn& column : listed.columns) {
            const db::ColumnInfo* info = declared[i]->find(column.name);
            ASSERT_NE(info, nullptr) << listed.name << "." << column.name;
            EXPECT_EQ(info->default_now, has(column.rules, "default now")) << column.name;
            EXPECT_EQ(info->stamped, has(column.rules, "stamped")) << column.name;
        }
    }
}

// The listed default of a column as JSON, or nothing when it has none (or "now").
std::optional<Json> listed_default(const ListedColumn& column) {
    const auto at = column.rules.find("default ");
    if (at == std::string::npos) return std::nullopt;
    std::string value = column.rules.substr(at + 8);
    if (value.rfind("now", 0) == 0) return std::nullopt;
    if (value == "empty") return Json("");
    if (value.front() == '"') return Json(value.substr(1, value.size() - 2));
    return Json::parse(value);
}

TEST(DbDeclarations, AFreshRowHoldsTheListedDefaults) {
    for_each_model([](const auto& row) {
        using Row = std::decay_t<decltype(row)>;
        const Json values = db::row_to_json(row);
        const ListedTable* listed = nullptr;
        for (const ListedTable& table : listed_tables())
            if (table.name == Row::table().name()) listed = &table;
        ASSERT_NE(listed, nullptr) << Row::table().name();
        for (const ListedColumn& column : listed->columns) {
            const auto expected = listed_default(column);
            if (!expected) continue;
            SCOPED_TRACE(listed->name + "." + column.name);
            if (column.type == "float")
                EXPECT_DOUBLE_EQ(values[column.name].get<double>(), expected->get<double>());
            else
                EXPECT_EQ(values[column.name].dump(), expected->dump());
        }
        // Nullable columns start empty.
        for (const ListedColumn& column : listed->columns) {
            if (has(column.rules, "nullable")) {
                EXPECT_TRUE(values[column.name].is_null()) << column.name;
            }
        }
    });
}

TEST_P(DbSchema, UniqueColumnsRefuseASecondRowWithTheSameValue) {
    struct Case {
        const char* what;
        std::function<void(Session&)> add_one;
    };
    const std::vector<Case> cases{
        {"user name",
         [](Session& s) {
             User u{.username = "alice", .password_hash = "h", .role = "admin"};
             s.add(u);
         }},
        {"site name",
         [](Session& s) {
             Site site{.name = "North Gate"};
             s.add(site);
         }},
        {"push token",
         [](Session& s) {
             User owner{.username = "owner-" + std::to_string(utc_now().micros),
                        .password_hash = "h",
                        .role = "staff"};
             s.add(owner);
             PushDevice device{.username = owner.username,
                               .expo_push_token = "ExponentPushToken[abc]"};
             s.add(device);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            Session s = session();
            c.add_one(s);
            s.commit();
        }
        Session s = session();
        EXPECT_THROW(c.add_one(s), db::IntegrityError);
    }
}

TEST_P(DbSchema, ForeignKeysAreEnforcedOnPostgresqlOnly) {
    const bool enforced = GetParam() == Backend::Postgresql;
    const std::vector<std::pair<const char*, std::function<void(Session&)>>> orphans{
        {"preferences of an unknown user",
         [](Session& s) {
             UserPreference p{.username = "ghost"};
             s.add(p);
         }},
        {"evidence of an unknown report",
         [](Session& s) {
             ReportPhoto photo{
                 .report_id = "RPT-NONE", .storage_key = "k", .original_name = "a.png"};
             s.add(photo);
         }},
        {"emergency of an unknown user",
         [](Session& s) {
             EmergencyEvent e{.sos_id = "SOS-1", .username = "ghost"};
             s.add(e);
         }},
    };
    for (const auto& [what, add_orphan] : orphans) {
        SCOPED_TRACE(what);
        Session s = session();
        if (enforced) {
            EXPECT_THROW(add_orphan(s), db::IntegrityError);
        } else {
            EXPECT_NO_THROW(add_orphan(s));
            s.commit();
        }
    }
}

TEST_P(DbSchema, TextLengthsAreEnforcedOnPostgresqlOnly) {
    Session s = session();
    User user{.username = std::string(81, 'a'), .password_hash = "h", .role = "admin"};
    if (GetParam() == Backend::Postgresql) {
        EXPECT_THROW(s.add(user), db::DatabaseError);
        s.rollback();
    } else {
        s.add(user);
        s.commit();
    }
    User fits{.username = std::string(80, 'b'), .password_hash = "h", .role = "admin"};
    s.add(fits);
    s.commit();
    EXPECT_EQ(s.get<User>(fits.id)->username, fits.username);
}

TEST_P(DbSchema, CreatingAgainMakesOnlyMissingTablesAndLeavesOthersAlone) {
    {
        Session s = session();
        s.execute("DROP TABLE gps_history");
        s.execute("ALTER TABLE sites ADD COLUMN legacy_note TEXT");
        s.commit();
    }
    EXPECT_EQ(data_model::create_missing_tables(database_->engine()),
              std::vector<std::string>{"gps_history"});
    EXPECT_TRUE(data_model::create_missing_tables(database_->engine()).empty());
    Session s = session();
    EXPECT_EQ(db::existing_columns(s, "sites").back(), "legacy_note");
    EXPECT_EQ(db::existing_columns(s, "gps_history").size(), GPSHistory::table().columns().size());
}

// The indexes over several columns behind the dispatch list's order and its escalation
// skip check: made with the tables, and added at the next start to a database that lacks
// them. On SQLite the list's page is then read in index order, without a sort.
TEST_P(DbSchema, ReadIndexesAreMadeAndAddedToExistingDatabases) {
    const std::vector<std::string> names = {"ix_dispatch_orders_created_at_dispatch_id",
                                            "ix_dispatch_orders_status_last_updated",
                                            "ix_reports_submitted_at_report_id"};
    const auto present = [&] {
        Session s = session();
        const std::set<std::string> stored = db::existing_indexes(s);
        std::vector<std::string> found;
        for (const std::string& name : names)
            if (stored.count(name)) found.push_back(name);
        return found;
    };
    EXPECT_EQ(present(), names);
    {
        Session s = session();
        for (const std::string& name : names) s.execute("DROP INDEX " + name);
        s.commit();
    }
    ASSERT_TRUE(present().empty());
    data_model::create_missing_tables(database_->engine());
    EXPECT_EQ(present(), names);

    if (GetParam() != Backend::Sqlite) return;
    // The lists' pages come in index order, with no sort step.
    const struct {
        const char* list;
        const char* index;
    } pages[] = {
        {"SELECT * FROM dispatch_orders ORDER BY created_at DESC, dispatch_id DESC LIMIT 100",
         "ix_dispatch_orders_created_at_dispatch_id"},
        {"SELECT * FROM reports ORDER BY submitted_at DESC, report_id DESC LIMIT 100",
         "ix_reports_submitted_at_report_id"},
    };
    Session s = session();
    for (const auto& page : pages) {
        std::string plan;
        for (const auto& row : s.select(std::string("EXPLAIN QUERY PLAN ") + page.list).rows)
            plan += db::read_text(row.back(), "detail") + "\n";
        EXPECT_NE(plan.find(page.index), std::string::npos) << plan;
        EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
    }
}

TESKAR_ON_BOTH_BACKENDS(Backends, DbSchema);

}  // namespace
}  // namespace teskar::test
