#include <gtest/gtest.h>

#include "app/db/database_url.hpp"
#include "app/db/engine.hpp"
#include "app/db/session.hpp"
#include "support/temp_dir.hpp"

namespace teskar::test {
namespace {

using api::db::Dialect;
using api::db::parse_database_url;

TEST(DbUrl, SqliteAddressesNameTheFileAfterThreeSlashes) {
    const struct {
        const char* url;
        const char* path;
    } cases[] = {
        {"sqlite:///./teskar_platform.db", "./teskar_platform.db"},
        {"sqlite:///teskar_platform.db", "teskar_platform.db"},
        {"sqlite:////home/op/TESKAR Operations/teskar_platform.db",
         "/home/op/TESKAR Operations/teskar_platform.db"},
        {"sqlite:///C:/Users/op/AppData/Local/teskar_platform.db",
         "C:/Users/op/AppData/Local/teskar_platform.db"},
        {"sqlite+pysqlite:///x.db", "x.db"},
        {"sqlite://", ""},
    };
    for (const auto& c : cases) {
        const auto target = parse_database_url(c.url);
        EXPECT_EQ(target.dialect, Dialect::Sqlite) << c.url;
        EXPECT_EQ(target.sqlite_path, c.path) << c.url;
    }
}

TEST(DbUrl, PostgresqlAddressesBecomeKeywordConnectionText) {
    for (const char* url :
         {"postgresql://teskar:p%40ss@db.example:5433/ops?sslmode=disable",
          "postgres://teskar:p%40ss@db.example:5433/ops?sslmode=disable",
          "postgresql+psycopg://teskar:p%40ss@db.example:5433/ops?sslmode=disable"}) {
        const auto target = parse_database_url(url);
        EXPECT_EQ(target.dialect, Dialect::Postgresql) << url;
        for (const char* part :
             {"host='db.example'", "port='5433'", "dbname='ops'", "user='teskar'",
              "password='p@ss'", "sslmode='disable'", "client_encoding='UTF8'"})
            EXPECT_NE(target.connect_string.find(part), std::string::npos)
                << url << " lacks " << part;
    }
}

TEST(DbUrl, OtherAddressesAreRefusedWithoutShowingThePassword) {
    for (const char* url :
         {"mysql://user:secret@host/db", "teskar_platform.db", "sqlite://relative.db",
          "postgresql://user:secret@host:notaport/db?bogus_option=1"}) {
        try {
            parse_database_url(url);
            ADD_FAILURE() << url << " was accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find("DATABASE_URL"), std::string::npos)
                << error.what();
            EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos) << error.what();
        }
    }
}

TEST(DbUrl, AnSqliteFileIsCreatedAtARelativeOrBlankPathInWalMode) {
    TempDir temp;
    std::filesystem::create_directories(temp / "with blank");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(temp.path());
    for (const std::string& url :
         std::vector<std::string>{"sqlite:///./with blank/relative.db",
                                  "sqlite:///" + (temp / "with blank" / "absolute.db").string()}) {
        api::db::Engine engine(url);
        api::db::Session s(engine);
        EXPECT_EQ(s.scalar<std::string>("PRAGMA journal_mode"), "wal") << url;
    }
    std::filesystem::current_path(previous);
    EXPECT_TRUE(std::filesystem::exists(temp / "with blank" / "relative.db"));
    EXPECT_TRUE(std::filesystem::exists(temp / "with blank" / "absolute.db"));
}

}  // namespace
}  // namespace teskar::test
