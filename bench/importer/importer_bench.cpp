// Time of one import of a large legacy folder (see make_legacy_folder.py) into a fresh
// SQLite file and, given a server, a fresh PostgreSQL database, with the password
// hashing timed apart; beside `sqlite3 .import` of the same CSV files in one run.
//
//   importer_bench --source FOLDER [--postgres postgresql://user:pw@host:port/db]

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <random>
#include <sstream>
#include <string>

#include "app/data_model/runtime_schema.hpp"
#include "app/data_model/tables.hpp"
#include "app/db/engine.hpp"
#include "app/db/statement.hpp"
#include "app/importer/import_run.hpp"

namespace {

namespace fs = std::filesystem;
using namespace teskar::api;
using Clock = std::chrono::steady_clock;

// Every imported account gets this one password; only the time to hash it matters here.
constexpr const char* kPassword = "bench-import-password";

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds for each stage. Hashing is kept out of the sum because sqlite3 .import, the yardstick,
// does nothing like it.
struct Phases {
    double read = 0, schema = 0, hashing = 0, records = 0;
    double without_hashing() const { return read + schema + records; }
};

// Expects an empty database and runs the stages in the order they depend on each other: the names
// to hash are worked out from the engine and the data, so the schema comes before them, and the
// records need the finished hashes. The clock restarts before each stage.
Phases time_import(db::Engine& engine, const fs::path& source, const fs::path& storage) {
    Phases phases;
    auto start = Clock::now();
    const importer::SourceData data =
        importer::read_source_data(importer::data_folder(source), source);
    phases.read = seconds_since(start);
    start = Clock::now();
    data_model::ensure_runtime_schema(engine);
    phases.schema = seconds_since(start);
    start = Clock::now();
    // Finding the names is part of the hashing time, as it is evaluated inside this call.
    const importer::PasswordHashes hashes = importer::hash_for_each(
        importer::names_to_hash(engine, data), kPassword, importer::hashing_threads());
    phases.hashing = seconds_since(start);
    start = Clock::now();
    std::ostringstream warnings;
    // fs::canonical throws when the folder doesn't exist. The warnings are gathered in a string
    // stream and not printed, so terminal output adds nothing to the time.
    importer::import_records(engine, data, fs::canonical(source), hashes, storage, warnings);
    phases.records = seconds_since(start);
    return phases;
}

// Writes a script with one .import for each CSV file and has the sqlite3 shell run it against a
// database in the work folder.
double time_sqlite_import(const fs::path& source, const fs::path& work) {
    const fs::path script = work / "import.sql";
    std::ofstream out(script);
    // Looks only at the folder itself, not below it. The file's stem becomes the table name, so
    // users.csv is loaded into the table users.
    for (const auto& entry : fs::directory_iterator(source / "data"))
        if (entry.path().extension() == ".csv")
            out << ".import --csv '" << entry.path().string() << "' "
                << entry.path().stem().string() << "\n";
    // Flushes the script to disk; the shell could otherwise read it with its end still in the
    // buffer.
    out.close();
    const std::string command =
        "sqlite3 '" + (work / "baseline.db").string() + "' < '" + script.string() + "'";
    // Started after the script is written, so the figure covers the start of the shell and the
    // import but not the preparation.
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) throw std::runtime_error("sqlite3 .import failed");
    return seconds_since(start);
}

std::string fresh_postgres_database(const std::string& url) {
    std::mt19937_64 random(std::random_device{}());
    const std::string name = "teskar_bench_" + std::to_string(random() % 1000000000);
    db::Engine server(url);
    db::PooledConnection connection = server.connect();
    db::run_command(connection.session(), "CREATE DATABASE " + name);
    const auto slash = url.rfind('/');
    return url.substr(0, slash + 1) + name;
}

// With read 0.5, schema 0.1 and records 2.4 against a baseline of 1.5 s, the ratio is 3.0 / 1.5 =
// 2.00.
void report(const char* name, const Phases& phases, double baseline) {
    std::cout << std::fixed << std::setprecision(2) << name << ": read " << phases.read
              << " s, schema " << phases.schema << " s, records and evidence " << phases.records
              << " s; hashing apart " << phases.hashing << " s\n"
              << "  without hashing " << phases.without_hashing()
              << " s = " << phases.without_hashing() / baseline
              << " x sqlite3 .import (target: at most 5)\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::string source, postgres;
    // Reads names and values in pairs, so a last name without a value is ignored, as is an unknown
    // name together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--source")
            source = argv[i + 1];
        else if (name == "--postgres")
            postgres = argv[i + 1];
    }
    if (source.empty()) {
        std::cerr << "usage: importer_bench --source FOLDER [--postgres URL]\n";
        return 2;
    }
    try {
        // The process id keeps the folders of runs going on at the same time apart.
        const fs::path work =
            fs::temp_directory_path() / ("importer-bench-" + std::to_string(::getpid()));
        fs::create_directories(work);
        // Measured first, since both reports divide by it.
        const double baseline = time_sqlite_import(source, work);
        std::cout << std::fixed << std::setprecision(2)
                  << "sqlite3 .import of the CSV files: " << baseline << " s\n";

        db::Engine sqlite("sqlite:///" + (work / "teskar.db").string());
        report("SQLite", time_import(sqlite, source, work / "storage-sqlite"), baseline);
        if (!postgres.empty()) {
            // Gets a database and a storage folder of its own, so nothing the SQLite import stored
            // is there to shorten this one.
            db::Engine server(fresh_postgres_database(postgres));
            report("PostgreSQL", time_import(server, source, work / "storage-postgresql"),
                   baseline);
        }
        // The SQLite engine is still open here; POSIX systems allow its file to be removed all the
        // same.
        fs::remove_all(work);
        return EXIT_SUCCESS;
    } catch (const std::exception& error) {
        std::cerr << "importer_bench: " << error.what() << "\n";
        return EXIT_FAILURE;
    }
}
