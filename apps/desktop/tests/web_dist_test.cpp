// The program's embedded table against the web build it was generated from.
#include <gtest/gtest.h>

#include "dist_files.h"

namespace teskar::desktop {
namespace {

TEST(EmbeddedWebBuild, EveryFileOfTheBuildIsEmbeddedByteForByte) {
    const auto files = files_of(TESKAR_WEB_DIST);
    const auto entries = entries_of(embedded_web_assets());

    ASSERT_TRUE(files.count("/index.html"));
    EXPECT_EQ(entries.size(), files.size());
    for (const auto& [path, bytes] : files) {
        ASSERT_TRUE(entries.count(path)) << path << " is not embedded";
        EXPECT_TRUE(entries.at(path) == bytes) << path << " differs from the build";
    }
}

}  // namespace
}  // namespace teskar::desktop
