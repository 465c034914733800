/*
 * Checks how raw text becomes typed settings. build_settings takes a list of sources, each a map
 * from setting name to text, and returns a Settings object or throws SettingsError. Most tests
 * hand it literal maps and so leave the process environment alone; one sets a variable for a
 * moment and reads it through environment_source. Lists and storage paths are read through
 * accessor methods that split or resolve the text. The last test covers the .env parser by itself.
 */
#include "app/config/settings.hpp"

#include <gtest/gtest.h>

#include "app/config/dotenv.hpp"
#include "app/config/paths.hpp"

namespace teskar::api {
namespace {

using Strings = std::vector<std::string>;

TEST(Settings, DefaultsApplyWithoutSources) {
    const Settings settings = build_settings({});
    EXPECT_EQ(settings.app_name, "Y.M.I.R. FOLM Local Hub API");
    EXPECT_EQ(settings.database_url, "sqlite:///./teskar_platform.db");
    EXPECT_EQ(settings.access_token_minutes, 480);
    EXPECT_TRUE(settings.docs_enabled);
    EXPECT_EQ(settings.smtp_port, 587);
    EXPECT_EQ(settings.smtp_security, "STARTTLS");
    EXPECT_EQ(settings.jwt_secret, "");
    EXPECT_EQ(settings.cors_origin_list(),
              (Strings{"http://localhost:3000", "http://localhost:1420"}));
    EXPECT_EQ(settings.trusted_host_list(), (Strings{"localhost", "127.0.0.1"}));
}

// One setting given as text. The check is a predicate because the fields differ in type: a flag, a
// number and a string cannot share one expected value.
struct ValueCase {
    std::string name;
    std::string raw;
    std::function<bool(const Settings&)> holds;
};

TEST(Settings, ValueForms) {
    const std::vector<ValueCase> cases = {
        {"docs_enabled", "FALSE", [](const Settings& s) { return !s.docs_enabled; }},
        {"docs_enabled", "off", [](const Settings& s) { return !s.docs_enabled; }},
        {"docs_enabled", "n", [](const Settings& s) { return !s.docs_enabled; }},
        {"smtp_enabled", "Yes", [](const Settings& s) { return s.smtp_enabled; }},
        {"smtp_enabled", "t", [](const Settings& s) { return s.smtp_enabled; }},
        {"smtp_enabled", "1", [](const Settings& s) { return s.smtp_enabled; }},
        {"access_token_minutes", "15",
         [](const Settings& s) { return s.access_token_minutes == 15; }},
        {"access_token_minutes", " 42 ",
         [](const Settings& s) { return s.access_token_minutes == 42; }},
        {"smtp_port", "-1", [](const Settings& s) { return s.smtp_port == -1; }},
        // Text is taken exactly, blanks included.
        {"app_name", "  Hub  ", [](const Settings& s) { return s.app_name == "  Hub  "; }},
        {"smtp_sender_name", "", [](const Settings& s) { return s.smtp_sender_name.empty(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + "=" + c.raw);
        // The braces nest three levels: the list of sources, one map in it, and one name with its
        // text.
        EXPECT_TRUE(c.holds(build_settings({{{c.name, c.raw}}})));
    }
}

// Some of these come close to passing: 99999999999 is all digits but too large for a 32-bit
// integer, "2" is a number but no flag, and empty text for max_upload_mb is an error rather than a
// fallback to the default.
TEST(Settings, ValuesThatDoNotParseNameTheSetting) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"access_token_minutes", "abc"}, {"access_token_minutes", "12.5"}, {"max_upload_mb", ""},
        {"smtp_port", "99999999999"},    {"docs_enabled", "maybe"},        {"smtp_enabled", "2"},
    };
    for (const auto& [name, raw] : cases) {
        SCOPED_TRACE(name + "=" + raw);
        try {
            build_settings({{{name, raw}}});
            // Reached only when the text was accepted. A refusal must carry the setting's name, so
            // that whoever reads the message knows which value to correct.
            ADD_FAILURE() << "accepted";
        } catch (const SettingsError& error) {
            EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
        }
    }
}

TEST(Settings, FirstSourceWins) {
    // Sources are merged name by name, not chosen whole: app_version comes from the first, while
    // app_name, absent there, falls through to the second.
    const Settings settings =
        build_settings({{{"app_version", "from-environment"}},
                        {{"app_version", "from-dotenv"}, {"app_name", "dotenv"}}});
    EXPECT_EQ(settings.app_version, "from-environment");
    EXPECT_EQ(settings.app_name, "dotenv");
}

TEST(Settings, EnvironmentNamesMatchWithoutRegardToCase) {
    ::setenv("Access_Token_MINUTES", "33", 1);
    // The environment has to be read while the variable is set. The value 33 is still found after
    // unsetenv, so the source must hold its own copy.
    const SettingSource source = environment_source();
    ::unsetenv("Access_Token_MINUTES");
    EXPECT_EQ(build_settings({source}).access_token_minutes, 33);
}

TEST(Settings, ListSplitting) {
    const std::vector<std::pair<std::string, Strings>> cases = {
        {" http://a , ,http://b,", {"http://a", "http://b"}},
        {",, ,", {}},
        {"http://only", {"http://only"}},
    };
    for (const auto& [raw, expected] : cases) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(build_settings({{{"cors_origins", raw}}}).cors_origin_list(), expected);
        EXPECT_EQ(build_settings({{{"trusted_hosts", raw}}}).trusted_host_list(), expected);
    }
}

TEST(Settings, RecipientListsSplitAtSemicolonsCommasAndLineFeeds) {
    const Settings settings =
        build_settings({{{"smtp_report_recipients", "a@x.org; b@x.org,\n c@x.org ;;a@x.org"},
                         {"smtp_dispatch_recipients", "d@x.org\ne@x.org"}}});
    EXPECT_EQ(settings.global_report_recipients(),
              (Strings{"a@x.org", "b@x.org", "c@x.org", "a@x.org"}));
    EXPECT_EQ(settings.global_dispatch_recipients(), (Strings{"d@x.org", "e@x.org"}));
}

// The rules run in the order database, signing key, CORS origins, and the first one broken decides
// the message. A case for a later rule must therefore satisfy the earlier ones.
TEST(Settings, ProductionRulesInOrder) {
    // One character on either side of the limit: 31 is refused, 32 is enough.
    const std::string key31(31, 'k');
    const std::string key32(32, 'k');
    struct Case {
        SettingSource values;
        std::string refusal;  // empty: accepted
    };
    const std::vector<Case> cases = {
        {{{"environment", "Production"}, {"database_url", "sqlite:///x.db"}, {"jwt_secret", key32}},
         "Production mode requires PostgreSQL; SQLite is not permitted."},
        // SQLite is refused first even when the key is short too.
        {{{"environment", "PRODUCTION"}, {"database_url", "sqlite:///x.db"}},
         "Production mode requires PostgreSQL; SQLite is not permitted."},
        {{{"environment", "production"},
          {"database_url", "postgresql://h/db"},
          {"jwt_secret", key31}},
         "Production mode requires a unique JWT secret of at least 32 characters."},
        {{{"environment", "production"},
          {"database_url", "postgresql://h/db"},
          {"jwt_secret", key32},
          {"cors_origins", " , ,"}},
         "Production mode requires at least one explicit CORS origin."},
        {{{"environment", "production"},
          {"database_url", "postgresql://h/db"},
          {"jwt_secret", key32}},
         ""},
        // Only the exact word (in any case) switches the rules on.
        {{{"environment", " production"}, {"database_url", "sqlite:///x.db"}}, ""},
        {{{"environment", "desktop"}, {"database_url", "sqlite:///x.db"}}, ""},
        // The check on the URL is case-sensitive, as written.
        {{{"environment", "production"}, {"database_url", "SQLITE:///x.db"}, {"jwt_secret", key32}},
         ""},
    };
    for (const auto& c : cases) {
        // at() throws for a missing name, so each case has to give both environment and
        // database_url.
        SCOPED_TRACE(c.values.at("environment") + " " + c.values.at("database_url"));
        try {
            build_settings({c.values});
            // Reached only when the settings were accepted; a case that expected a refusal fails
            // here and shows the message that did not come.
            EXPECT_EQ(c.refusal, "");
        } catch (const SettingsError& error) {
            EXPECT_EQ(error.what(), c.refusal);
        }
    }
}

TEST(Settings, SmtpSecurityMustBeAKnownWord) {
    for (const char* accepted :
         {"STARTTLS", "StartTls", "ssl", "TLS", "ssl/tls", "None", " none ", ""}) {
        SCOPED_TRACE(accepted);
        // The word is checked without regard to case or outer blanks but stored as given: " none "
        // keeps its blanks, so code that reads the setting must normalise it again.
        EXPECT_EQ(build_settings({{{"smtp_security", accepted}}}).smtp_security, accepted);
    }
    // Each of these would otherwise fall through to a plain-text connection.
    for (const char* refused : {"START_TLS", "tls1.2", "plain", "SSL TLS"}) {
        SCOPED_TRACE(refused);
        try {
            build_settings({{{"smtp_security", refused}}});
            ADD_FAILURE() << "accepted";
        } catch (const SettingsError& error) {
            EXPECT_NE(std::string(error.what()).find("smtp_security"), std::string::npos);
        }
    }
}

TEST(Settings, PushServiceAddress) {
    EXPECT_EQ(build_settings({}).push_service_url, "https://exp.host/--/api/v2/push/send");
    EXPECT_EQ(build_settings({{{"push_service_url", "https://127.0.0.1:9/send"}}}).push_service_url,
              "https://127.0.0.1:9/send");
}

TEST(Settings, StoragePathsExpandHomeAndBecomeAbsolute) {
    const Settings settings = build_settings(
        {{{"report_storage_dir", "~/evidence"}, {"backup_storage_dir", "rel/backups"}}});
    // "~" stands for the home directory, and a relative path is resolved against the working
    // directory of the process.
    EXPECT_EQ(settings.report_storage_path(), home_directory() / "evidence");
    EXPECT_EQ(settings.backup_storage_path(), std::filesystem::current_path() / "rel" / "backups");
}

TEST(Dotenv, ParsesTheUsualForms) {
    // A "#" starts a comment only after a blank, so INLINE becomes "kept" while HASH keeps "a#b".
    // Single quotes keep a backslash and n as two characters, double quotes turn them into a line
    // feed, and a quoted value may span lines. "EMPTY=" yields an entry with empty text, but
    // "novalue", lacking the equals sign, yields none. The last line needs no line feed.
    const auto entries = parse_dotenv(
        "# comment\n"
        "PLAIN=value\n"
        "export EXPORTED=yes\n"
        "  SPACED = padded value   \n"
        "INLINE=kept # dropped\n"
        "HASH=a#b\n"
        "SINGLE='no \\n escape # here'\n"
        "DOUBLE=\"line\\nbreak\"\n"
        "MULTI=\"first\nsecond\"\n"
        "EMPTY=\n"
        "novalue\n"
        "\r\n"
        "LAST=end");
    const DotenvEntries expected = {
        {"PLAIN", "value"},
        {"EXPORTED", "yes"},
        {"SPACED", "padded value"},
        {"INLINE", "kept"},
        {"HASH", "a#b"},
        {"SINGLE", "no \\n escape # here"},
        {"DOUBLE", "line\nbreak"},
        {"MULTI", "first\nsecond"},
        {"EMPTY", ""},
        {"LAST", "end"},
    };
    EXPECT_EQ(entries, expected);
}

}  // namespace
}  // namespace teskar::api
