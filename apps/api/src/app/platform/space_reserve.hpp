#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>

namespace teskar::api {

// A file of fixed size kept in the data directory, so that a full disk still leaves
// room for the writes that must not wait for an administrator (an SOS raise, a new
// dispatch order, removing evidence). It is given back one chunk at a time, each time
// one of those writes finds the disk full, and made whole again once there is room.
// Without a file (a database on a server) it holds nothing and gives nothing back.
class SpaceReserve {
  public:
    // 16 chunks of 1 MiB. One chunk holds the WAL frames of 16 to 28 such commits (an
    // SOS raise appends 9 pages of 4 KiB, an evidence removal 10, a new order 15); a
    // chunk each still keeps 16 of them going when a checkpoint that the freed room lets
    // run takes a whole chunk (it may grow the database by the up to 4 MiB of pages the
    // log holds). 16 MiB is nothing on the disk of a desktop.
    static constexpr std::uintmax_t kChunk = 1 << 20;
    static constexpr std::uintmax_t kSize = 16 * kChunk;

    // An empty path: no reserve is kept.
    explicit SpaceReserve(std::filesystem::path file);
    SpaceReserve(const SpaceReserve&) = delete;
    SpaceReserve& operator=(const SpaceReserve&) = delete;

    bool enabled() const { return !file_.empty(); }
    const std::filesystem::path& file() const { return file_; }

    // Makes the file whole when the disk has room for the missing part and kChunk more,
    // writing every byte (never sparse). Returns the bytes it added (0: nothing to do
    // or no room). Leftovers of an unfinished first write are removed.
    std::uintmax_t restore();
    // Gives back one chunk; false when nothing is held (or the file was removed by hand).
    bool give_back();
    // Bytes given back and not yet made again (0 without a file).
    std::uintmax_t owed() const;

  private:
    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::uintmax_t held_ = 0;
};

}  // namespace teskar::api
