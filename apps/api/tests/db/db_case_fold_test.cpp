// The databases' teskar_case_fold against the service's own fold_case: equal for every
// code point, on an SQLite connection of the engine and on the PostgreSQL server, so that
// the unique name indexes of both and the service's searches compare letters alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/case_fold.hpp"
#include "app/db/case_fold_sql.hpp"
#include "app/db/session.hpp"
#include "app/documents/unicode_text.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_test_database.hpp"

namespace teskar::test {
namespace {

using namespace api;

class DbCaseFold : public BackendDatabaseTest<Schema::AllTables> {
  protected:
    std::string folded(const std::string& text) {
        db::Session s(database_->engine(), db::TransactionMode::Read);
        return s.scalar<std::string>("SELECT " + db::case_folded(":t"), {db::Value{text}})
            .value_or("(null)");
    }
};

TEST_P(DbCaseFold, EveryCodePointFoldsAsTheServiceFoldsIt) {
    constexpr char32_t kBlock = 0x10000;
    for (char32_t start = 0; start < 0x110000; start += kBlock) {
        std::string text;
        for (char32_t c = start; c < start + kBlock; ++c) {
            // PostgreSQL text holds no NUL; surrogates are no characters.
            if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) continue;
            documents::append_utf8(text, c);
        }
        const std::string expected = fold_case(text);
        const std::string got = folded(text);
        if (got == expected) continue;
        // Name the first code point that folds otherwise.
        const std::u32string want = documents::decode_utf8(expected);
        const std::u32string have = documents::decode_utf8(got);
        std::size_t i = 0;
        while (i < want.size() && i < have.size() && want[i] == have[i]) ++i;
        ADD_FAILURE() << "block U+" << std::hex << static_cast<unsigned>(start) << ": at "
                      << std::dec << i << " the database gives U+" << std::hex
                      << (i < have.size() ? static_cast<unsigned>(have[i]) : 0u)
                      << ", the service U+"
                      << (i < want.size() ? static_cast<unsigned>(want[i]) : 0u);
    }
}

TEST_P(DbCaseFold, LettersThatShareACapitalFoldAlikeAndOthersApart) {
    struct Case {
        const char* a;
        const char* b;
        bool twins;
    };
    const std::vector<Case> cases = {
        {"Dock 7", "dOCK 7", true},
        {"кир1", "КИР1", true},
        {"Ωmega", "ωMEGA", true},
        // Final and medial sigma share the capital Σ.
        {"οδος", "ΟΔΟΣ", true},
        {"ΟΔΟΣ", "οδοσ", true},
        {"Ёлка", "ёЛКА", true},
        {"Café", "Cafe", false},
        {"Ωmega", "Omega", false},
        {"Кат", "Кот", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(fold_case(c.a) == fold_case(c.b), c.twins);
        EXPECT_EQ(folded(c.a) == folded(c.b), c.twins);
    }
    db::Session s(database_->engine(), db::TransactionMode::Read);
    EXPECT_FALSE(s.scalar<std::string>("SELECT " + db::case_folded("NULL")));
}

TESKAR_ON_BOTH_BACKENDS(Backends, DbCaseFold);

}  // namespace
}  // namespace teskar::test
