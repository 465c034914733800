// The space reserve on a real folder: written whole (no holes), handed back a chunk at a
// time and made whole again.
#include "app/platform/space_reserve.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/held_on_disk.hpp"
#include "support/temp_dir.hpp"

namespace teskar::test {
namespace {

namespace fs = std::filesystem;
using api::SpaceReserve;

TEST(SpaceReserve, IsWrittenWholeGivenBackByChunksAndMadeWholeAgain) {
    TempDir folder;
    const fs::path file = folder / ".teskar-space-reserve";
    // What an interrupted first write leaves behind.
    std::ofstream(folder / "..teskar-space-reserve.0a1b2c3d4e5f.tmp") << "partial";
    SpaceReserve reserve(file);

    // restore() returns the bytes it had to add: the full size for a new file, 0 for a whole one,
    // and one chunk after a single give_back().
    EXPECT_EQ(reserve.restore(), SpaceReserve::kSize);
    EXPECT_EQ(held_on_disk(file), SpaceReserve::kSize);
    EXPECT_FALSE(fs::exists(folder / "..teskar-space-reserve.0a1b2c3d4e5f.tmp"));
    EXPECT_EQ(reserve.owed(), 0u);
    EXPECT_EQ(reserve.restore(), 0u);  // already whole

    // After the nth call the file holds kSize minus n chunks. Counting this way relies on kSize
    // being a whole multiple of kChunk, so that the last round ends at zero.
    for (std::uintmax_t given = 1; given <= SpaceReserve::kSize / SpaceReserve::kChunk; ++given) {
        ASSERT_TRUE(reserve.give_back());
        EXPECT_EQ(held_on_disk(file), SpaceReserve::kSize - given * SpaceReserve::kChunk);
    }
    EXPECT_FALSE(reserve.give_back());  // used up
    EXPECT_EQ(reserve.owed(), SpaceReserve::kSize);

    EXPECT_EQ(reserve.restore(), SpaceReserve::kSize);
    EXPECT_EQ(held_on_disk(file), SpaceReserve::kSize);
    // A partly used reserve is topped up by what it lacks, not written anew.
    EXPECT_TRUE(reserve.give_back());
    EXPECT_EQ(reserve.restore(), SpaceReserve::kChunk);
    EXPECT_EQ(held_on_disk(file), SpaceReserve::kSize);
}

TEST(SpaceReserve, AFileRemovedByHandGivesNothingBackAndIsMadeAgain) {
    TempDir folder;
    const fs::path file = folder / ".teskar-space-reserve";
    SpaceReserve reserve(file);
    reserve.restore();
    // The file goes without the object being told, so the calls below only hold if the reserve
    // looks at the disk and does not trust what it did earlier.
    fs::remove(file);

    EXPECT_FALSE(reserve.give_back());
    EXPECT_EQ(reserve.owed(), SpaceReserve::kSize);
    EXPECT_EQ(reserve.restore(), SpaceReserve::kSize);
    EXPECT_EQ(held_on_disk(file), SpaceReserve::kSize);
}

}  // namespace
}  // namespace teskar::test
