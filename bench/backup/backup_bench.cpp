// Time of one complete backup of a data directory with many evidence files, beside the
// time of `zip -r -6` on the same tree, measured in the same run.
//
//   backup_bench [--files 2000] [--megabytes 500]

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include "app/services/backup/backups.hpp"

namespace {

namespace fs = std::filesystem;
using teskar::api::BackupJob;

// Builds a throwaway tree of evidence files and a SQLite database under the temporary folder, then
// times a zip command and create_backup over it in turn. parse fills Options, which sets how much
// make_evidence writes, and make_database puts the database beside those files. The tree must be
// complete before the first timing, since both sides read it. main sums the wall time that seconds
// returns for each side over two rounds and prints the averages and their ratio.
struct Options {
    int files = 2000;
    int megabytes = 500;
};

// Takes arguments in pairs of name and value; when a name is repeated, the later value wins.
Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--files")
            options.files = std::stoi(argv[i + 1]);
        else if (name == "--megabytes")
            options.megabytes = std::stoi(argv[i + 1]);
        else
            throw std::invalid_argument("unknown option " + name);
    }
    return options;
}

// Nine in ten files are photos (random bytes: deflate cannot shrink them, as with
// JPEG), the rest text statements.
void make_evidence(const fs::path& storage, const Options& options) {
    // The fixed seed gives the same sizes and photo bytes in every run with the same options.
    std::mt19937_64 random(7);
    // The defaults give 524288000 / 2000 = 262144 bytes. The cast comes before the product because
    // 2048 megabytes would already overflow a 32-bit int.
    const std::size_t average = static_cast<std::size_t>(options.megabytes) * 1024 * 1024 /
                                static_cast<std::size_t>(options.files);
    std::string buffer;
    for (int i = 0; i < options.files; ++i) {
        // Four files in a row share a folder: 0 to 3 go to the one ending in 10000000, 4 to 7 to
        // 10000001.
        const fs::path folder =
            storage / "reports" / ("RPT-20260501-" + std::to_string(10000000 + i / 4));
        fs::create_directories(folder);
        const bool photo = i % 10 != 0;
        // Sizes run from half the average to just under one and a half times it, 131072 to 393215
        // by default, so the total stays near the requested megabytes.
        const std::size_t size = average / 2 + random() % average;
        buffer.resize(size);
        if (photo) {
            for (std::size_t k = 0; k + 8 <= size; k += 8) {
                const auto word = random();
                std::memcpy(buffer.data() + k, &word, 8);
            }
        } else {
            // The sentence has 19 characters, so the index never reaches its terminating null.
            for (std::size_t k = 0; k < size; ++k) buffer[k] = "Officer statement. "[k % 19];
        }
        std::ofstream(
            folder / (std::to_string(100000000000 + i) + (photo ? "_photo.jpg" : "_note.txt")),
            std::ios::binary)
            .write(buffer.data(), static_cast<std::streamsize>(size));
    }
}

void make_database(const fs::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(
        db,
        "PRAGMA journal_mode=WAL; CREATE TABLE audit_events (id INTEGER PRIMARY KEY, note TEXT);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
        "INSERT INTO audit_events (note) SELECT 'Dispatch order status changed ' || i FROM n;",
        nullptr, nullptr, nullptr);
    // Closing the last connection moves the write-ahead log into the main file, the only database
    // file the zip command names.
    sqlite3_close(db);
}

template <class Work>
double seconds(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    const fs::path root =
        fs::temp_directory_path() / ("teskar-backup-bench-" + std::to_string(::getpid()));
    const fs::path data = root / "data";
    fs::create_directories(data / "storage");
    std::cout << "preparing " << options.files << " evidence files, about " << options.megabytes
              << " MB, in " << data << std::endl;
    make_evidence(data / "storage", options);
    make_database(data / "teskar_platform.db");
    // A first read of the tree, so neither run profits from a warmer page cache.
    std::system(("cat -- $(find '" + data.string() + "' -type f) > /dev/null").c_str());

    const BackupJob job{"sqlite",         "sqlite:///" + (data / "teskar_platform.db").string(),
                        root / "backups", data / "storage",
                        "bench",          {}};
    // The archive lies outside the data folder, so it cannot become part of its own input.
    const fs::path baseline_zip = root / "baseline.zip";
    const std::string zip_command = "cd '" + data.string() + "' && zip -q -r -6 '" +
                                    baseline_zip.string() + "' teskar_platform.db storage";

    double zip_time = 0, backup_time = 0;
    std::uintmax_t backup_size = 0;
    for (int round = 0; round < 2; ++round) {
        // zip updates an archive that already exists, so without this the second round would do
        // different work.
        fs::remove(baseline_zip);
        zip_time += seconds([&] {
            if (std::system(zip_command.c_str()) != 0) throw std::runtime_error("zip failed");
        });
        backup_time += seconds([&] { backup_size = teskar::api::create_backup(job).size_bytes; });
    }
    std::cout << "zip -r -6:        " << zip_time / 2 << " s (" << fs::file_size(baseline_zip)
              << " bytes)\n"
              << "complete backup:  " << backup_time / 2 << " s (" << backup_size << " bytes)\n"
              << "backup / zip:     " << backup_time / zip_time << "  (target: at most 1.0)\n";
    fs::remove_all(root);
    return 0;
}
