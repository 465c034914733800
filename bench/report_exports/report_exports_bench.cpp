// Time and peak memory of the report documents and the reports CSV, each beside a
// baseline measured in the same run:
//   - a report of about 200 pages (20 photos of 4000 x 3000, 1,500 follow-ups, 3,000 audit
//     events) as PDF and as Word, beside LibreOffice converting that Word file to PDF;
//   - a report holding one 8000 x 8000 PNG as PDF and as Word, exported 4 times at once,
//     beside one export alone;
//   - the CSV of 10,000 reports, beside `sqlite3 -csv` writing the same rows.
//
//   report_exports_bench [--photos 20] [--follow-ups 1500] [--audit 3000] [--reports 10000]
//                        [--at-once 4]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/bounded_pool.hpp"
#include "app/data_model/tables.hpp"
#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "app/models/audit_event.hpp"
#include "app/models/user.hpp"
#include "app/models/user_preference.hpp"
#include "app/services/backup/child_process.hpp"
#include "app/services/reports/report_export_files.hpp"
#include "app/services/reports/report_exports.hpp"
#include "support/temp_dir.hpp"
#include "support/test_pictures.hpp"

namespace {

namespace fs = std::filesystem;
using namespace teskar::api;

// How much data the run prepares, and how many exports of the PNG report run side by side. A value
// not given on the command line keeps the default set here.
struct Options {
    int photos = 20;
    int follow_ups = 1500;
    int audit = 3000;
    int reports = 10000;
    int at_once = 4;
};

Options parse(int argc, char** argv) {
    Options options;
    // Arguments come in pairs, a name and then a whole number, hence the step of two. An unknown
    // name stops the run instead of quietly measuring with the defaults.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const int value = std::stoi(argv[i + 1]);
        if (name == "--photos")
            options.photos = value;
        else if (name == "--follow-ups")
            options.follow_ups = value;
        else if (name == "--audit")
            options.audit = value;
        else if (name == "--reports")
            options.reports = value;
        else if (name == "--at-once")
            options.at_once = value;
        else
            throw std::invalid_argument("unknown option " + name);
    }
    return options;
}

// Travels from child to parent as raw bytes through a pipe, so it may hold plain numbers only. A
// string or vector member would arrive as a pointer into the child's memory.
struct Measured {
    double seconds = 0;      // the whole work, wall clock
    double cpu_seconds = 0;  // processor time, user and system, as peak_kib counts it
    long peak_kib = 0;       // the child's largest resident set
    std::size_t bytes = 0;   // what the work produced
};

// The process's largest resident set so far (VmHWM), in KiB.
long peak_resident_kib() {
    std::ifstream status("/proc/self/status");
    // The line looks like "VmHWM:   20480 kB". Cutting six characters removes the label; std::stol
    // then skips the blanks and stops before the unit, which gives 20480.
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    throw std::runtime_error("no VmHWM in /proc/self/status");
}

// Runs `work` in a child process of its own, so each figure has its own peak memory.
// `children` reports the peak of the work's own child processes instead.
Measured measure(const std::function<std::size_t()>& work, bool children = false) {
    int channel[2];
    if (::pipe(channel) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::close(channel[0]);
        Measured result;
        try {
            // The clock runs inside the child, so the cost of the fork stays out of the figure.
            const auto start = std::chrono::steady_clock::now();
            result.bytes = work();
            result.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // For RUSAGE_CHILDREN the system counts only children that have ended and been waited
            // for, and ru_maxrss is then the largest single one, not their sum. `work` must
            // therefore wait for its programs before it returns.
            rusage usage{};
            ::getrusage(children ? RUSAGE_CHILDREN : RUSAGE_SELF, &usage);
            result.peak_kib = children ? usage.ru_maxrss : peak_resident_kib();
            // Seconds and microseconds are summed apart and then joined: user 1 s 600,000 us and
            // system 0 s 500,000 us give 1 + 1.1 = 2.1 s.
            result.cpu_seconds =
                static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        } catch (const std::exception& error) {
            // The child leaves through _exit on success and failure alike, so it neither runs the
            // parent's exit handlers nor prints text again that was still buffered at the fork.
            std::cerr << "failed: " << error.what() << std::endl;
            ::_exit(1);
        }
        // The struct is far smaller than a pipe's buffer, so the write goes through in one piece
        // and does not wait for the parent to read.
        const bool written = ::write(channel[1], &result, sizeof result) == sizeof result;
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    Measured result;
    // The parent's own write end had to be closed first. With it open, a child that died without
    // writing would leave this read waiting forever; now it returns 0 bytes and `read` becomes
    // false.
    const bool read = ::read(channel[0], &result, sizeof result) == sizeof result;
    ::close(channel[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    // Checked only after wait4, so a failed child is reaped too. Zeros from a child that broke off
    // never pass for a result: a short read, a signal or a non-zero exit code all end in the
    // exception.
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("a measurement failed");
    return result;
}

DateTime minutes_after(const DateTime& start, int minutes) {
    return start.plus_seconds(60.0 * minutes);
}

// Fills the database and the storage folder with the report behind the PDF, Word and LibreOffice
// figures. All rows go in with one commit at the end, after the photo files they point to are
// written.
void make_large_report(db::Engine& engine, const fs::path& storage, const Options& options) {
    db::Session session(engine);
    User officer{.username = "officer", .password_hash = "x", .role = "staff"};
    session.add(officer);
    UserPreference preference{.username = "officer", .timezone = "Europe/Berlin"};
    session.add(preference);
    const DateTime start = *parse_datetime("2026-03-01T08:00:00Z");
    Report report{.report_id = "RPT-BENCH-LARGE",
                  .occurred_at = start,
                  .submitted_at = start,
                  .site = "North Campus",
                  .comments = std::string(2000, 'n'),
                  .submitted_by = "officer",
                  .last_updated = start};
    session.add(report);
    // Encoded once and written under a new key for each row, so every photo is a file of its own
    // with the same bytes.
    const std::string photo = teskar::test::jpeg_picture(4000, 3000);
    for (int i = 0; i < options.photos; ++i) {
        // The number is too large for an int, so the sum is done in a wider type. Photo 3 gets the
        // key "reports/RPT-BENCH-LARGE/100000000003_photo.jpg".
        const std::string key =
            "reports/RPT-BENCH-LARGE/" + std::to_string(100000000000 + i) + "_photo.jpg";
        fs::create_directories((storage / key).parent_path());
        teskar::test::write_file(storage / key, photo);
        ReportPhoto row{.report_id = report.report_id,
                        .storage_key = key,
                        .original_name = "photo" + std::to_string(i) + ".jpg",
                        .content_type = "image/jpeg",
                        .uploaded_at = minutes_after(start, i)};
        session.add(row);
    }
    // Entries lie one minute apart: with the default 1,500, the last is 1,499 minutes after the
    // start, at 08:59 the next day. Every third entry, from the first on, goes from Monitoring to
    // Monitoring, so entries with and without a status change both occur.
    for (int i = 0; i < options.follow_ups; ++i) {
        ReportFollowUp row{.report_id = report.report_id,
                           .created_at = minutes_after(start, i),
                           .created_by = "officer",
                           .entry_type = "Follow-up",
                           .note =
                               "Checked the north gate again; the lock holds and the lights "
                               "work. Round " +
                               std::to_string(i) + ".",
                           .status_from = i % 3 ? "Open" : "Monitoring",
                           .status_to = "Monitoring"};
        session.add(row);
    }
    // Even events carry a note and odd ones an empty one, so the documents get both kinds of row.
    for (int i = 0; i < options.audit; ++i) {
        AuditEvent event{.occurred_at = minutes_after(start, i),
                         .entity_type = "report",
                         .entity_id = report.report_id,
                         .actor = "officer",
                         .action = "Report updated",
                         .field = "status",
                         .old_value = "Open",
                         .new_value = "Monitoring",
                         .note = i % 2 ? "" : "Review note number " + std::to_string(i)};
        session.add(event);
    }
    session.commit();
}

// An 8000 x 8000 PNG of large flat squares: under a megabyte, 192 MB of pixels.
std::string large_png() {
    teskar::test::Pixels pixels{.width = 8000, .height = 8000, .channels = 3};
    pixels.data.resize(std::size_t{8000} * 8000 * 3);
    // Squares are 500 pixels wide, and each step right or down shifts the colour by one. The top
    // left square is (0, 100, 200); the one to its right has x / 500 = 1 and so (100, 200, 0).
    for (int y = 0; y < 8000; ++y)
        for (int x = 0; x < 8000; ++x)
            for (int c = 0; c < 3; ++c)
                pixels.data[(std::size_t(y) * 8000 + x) * 3 + c] =
                    static_cast<unsigned char>(((x / 500 + y / 500 + c) % 3) * 100);
    return teskar::test::png_of(pixels);
}

// The report's only photo is the large PNG, so its exports mostly show what that one picture
// costs. "officer" is the user that make_large_report adds.
void make_png_report(db::Engine& engine, const fs::path& storage) {
    db::Session session(engine);
    const DateTime start = *parse_datetime("2026-03-01T08:00:00Z");
    Report report{.report_id = "RPT-BENCH-PNG",
                  .occurred_at = start,
                  .submitted_at = start,
                  .site = "North Campus",
                  .submitted_by = "officer",
                  .last_updated = start};
    session.add(report);
    const std::string key = "reports/RPT-BENCH-PNG/100000000000_large.png";
    fs::create_directories((storage / key).parent_path());
    const std::string png = large_png();
    std::cout << "8000 x 8000 PNG of " << png.size() / 1024 << " KiB" << std::endl;
    teskar::test::write_file(storage / key, png);
    ReportPhoto row{.report_id = report.report_id,
                    .storage_key = key,
                    .original_name = "large.png",
                    .content_type = "image/png",
                    .uploaded_at = start};
    session.add(row);
    session.commit();
}

using Draw = std::string (*)(const reports::ReportContent&, const fs::path&);

// As the export route does it: the content read on the calling thread, the document drawn
// on the service's document pool.
std::string exported(BoundedPool& documents, db::Session& session, const Report& report,
                     const fs::path& storage, Draw draw) {
    const reports::ReportContent content = reports::read_report_content(session, report);
    // Ends the read before the drawing starts, so no transaction stays open while the document
    // waits for a pool thread. Drawing gets only `content` and the storage folder, not the
    // session.
    session.rollback();
    std::string bytes;
    // The job writes to `bytes` and reads `content` by reference, so this call has to last until
    // the job is done.
    documents.run([&] { bytes = draw(content, storage); });
    return bytes;
}

// The service's document threads on this machine; the queue bound plays no part here.
constexpr std::size_t kWaitingDocuments = 16;

// `count` exports of the report at once, each from its own thread and session.
Measured exports_at_once(const std::string& url, const std::string& report_id,
                         const fs::path& storage, Draw draw, int count) {
    // The engine, the pool and the threads are all made inside the child, so the peak covers every
    // export together, and the time runs until the last one has finished.
    return measure([&] {
        db::Engine engine(url);
        BoundedPool documents(default_pool_threads(), kWaitingDocuments);
        // Sized before the threads start. Each thread writes only its own slot and the vectors
        // never grow, so no lock is needed.
        std::vector<double> seconds(static_cast<std::size_t>(count));
        std::vector<std::size_t> sizes(static_cast<std::size_t>(count));
        std::vector<std::thread> threads;
        // `i` is captured by value because the loop changes it while earlier threads are still
        // running.
        for (int i = 0; i < count; ++i)
            threads.emplace_back([&, i] {
                // Started before the session is opened, so an export's time includes any wait for
                // a free document thread.
                const auto start = std::chrono::steady_clock::now();
                db::Session session(engine);
                sizes[i] =
                    exported(documents, session, *session.get<Report>(report_id), storage, draw)
                        .size();
                seconds[i] =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            });
        // The slots may be read only after every thread has been joined.
        for (std::thread& thread : threads) thread.join();
        std::printf("  %d exports at once, each: ", count);
        for (const double s : seconds) std::printf("%.3f s  ", s);
        std::printf("\n");
        // The child ends with _exit, which flushes nothing, so these lines would be lost without
        // this call.
        std::fflush(stdout);
        // The size of the largest single document, not the sum, so the output column compares with
        // one export alone. `count` must be at least 1, since an empty range has no largest
        // element.
        return *std::max_element(sizes.begin(), sizes.end());
    });
}

// Rows for the CSV comparison. The comma in every even row's site, and the quotes and line break
// in the comments, make both writers quote and escape. Distinct submission times leave no ties
// when sorting by submitted_at.
void make_many_reports(db::Engine& engine, int count) {
    db::Session session(engine);
    const DateTime start = *parse_datetime("2025-01-01T00:00:00Z");
    for (int i = 0; i < count; ++i) {
        Report report{.report_id = "RPT-BENCH-" + std::to_string(100000 + i),
                      .occurred_at = minutes_after(start, i),
                      .submitted_at = minutes_after(start, i),
                      .site = i % 2 ? "North Campus" : "South, Gate 2",
                      .location_area = "Lobby",
                      .category = "Safety",
                      .subcategory = "Door",
                      .sop = "SOP 4",
                      .risk = 1.0 + i % 5,
                      .comments = "Door found \"open\" at night,\nclosed and locked.",
                      .actions_taken = "Closed it.",
                      .submitted_by = "officer",
                      .email_recipients = Json::array({"a@example.com", "b@example.com"}),
                      .image_names = Json::array({"front.jpg"}),
                      .last_updated = minutes_after(start, i)};
        session.add(report);
    }
    session.commit();
}

void print(const std::string& what, const Measured& m) {
    std::printf("%-34s %8.3f s  %8.3f s  %8.1f MiB  %10zu bytes\n", what.c_str(), m.seconds,
                m.cpu_seconds, m.peak_kib / 1024.0, m.bytes);
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    teskar::test::TempDir folder;
    const fs::path storage = folder / "storage";
    const std::string url = "sqlite:///" + (folder / "bench.db").string();
    {
        // The block closes this engine before the first measurement forks, so no child inherits an
        // open database connection.
        db::Engine engine(url);
        data_model::create_missing_tables(engine);
        std::cout << "preparing the report and " << options.reports << " more rows" << std::endl;
        make_large_report(engine, storage, options);
        make_many_reports(engine, options.reports);
        make_png_report(engine, storage);
    }
    const auto large_report = [&](db::Session& session) {
        return *session.get<Report>(std::string("RPT-BENCH-LARGE"));
    };

    // Does no work, so its peak is what a child holds merely by being forked from this process.
    // Read the other peaks against it.
    const Measured idle = measure([] { return std::size_t{0}; });
    const Draw pdf_draw = reports::build_report_pdf;
    const Draw word_draw = reports::build_report_docx;
    std::cout << "document threads: " << default_pool_threads() << std::endl;
    const Measured pdf = measure([&] {
        db::Engine engine(url);
        db::Session session(engine);
        BoundedPool documents(default_pool_threads(), kWaitingDocuments);
        const std::string bytes =
            exported(documents, session, large_report(session), storage, pdf_draw);
        // Writing the file counts in the measured time. pdfinfo reads it further down for the page
        // count.
        teskar::test::write_file(folder / "report.pdf", bytes);
        return bytes.size();
    });
    const Measured word = measure([&] {
        db::Engine engine(url);
        db::Session session(engine);
        BoundedPool documents(default_pool_threads(), kWaitingDocuments);
        const std::string bytes =
            exported(documents, session, large_report(session), storage, word_draw);
        // LibreOffice converts this very file, so this measurement has to come before the next
        // one.
        teskar::test::write_file(folder / "report.docx", bytes);
        return bytes.size();
    });
    const Measured office = measure(
        [&] {
            // A profile inside the temporary folder keeps the run apart from the user's own
            // LibreOffice profile and from an instance already open. The output takes the input's
            // name, report.pdf, and goes to "office" so that it does not overwrite the PDF written
            // above. If none appears, file_size throws and the measurement fails.
            run_child(
                {.arguments = {"soffice", "--headless", "--norestore",
                               "-env:UserInstallation=file://" + (folder / "profile").string(),
                               "--convert-to", "pdf", "--outdir", (folder / "office").string(),
                               (folder / "report.docx").string()},
                 .environment = std::nullopt,
                 .timeout = std::chrono::minutes(10)});
            return static_cast<std::size_t>(fs::file_size(folder / "office" / "report.pdf"));
        },
        true);
    const ChildResult pages = run_child(
        {.arguments = {"pdfinfo", (folder / "report.pdf").string()}, .environment = std::nullopt});

    std::cout << "the report with an 8000 x 8000 PNG" << std::endl;
    const Measured png_pdf = exports_at_once(url, "RPT-BENCH-PNG", storage, pdf_draw, 1);
    const Measured png_pdfs =
        exports_at_once(url, "RPT-BENCH-PNG", storage, pdf_draw, options.at_once);
    const Measured png_word = exports_at_once(url, "RPT-BENCH-PNG", storage, word_draw, 1);
    const Measured png_words =
        exports_at_once(url, "RPT-BENCH-PNG", storage, word_draw, options.at_once);

    const std::string columns =
        "report_id, occurred_at, submitted_at, site, location_area, category, subcategory, sop, "
        "risk, comments, actions_taken, people_involved, notifications, external_reference, "
        "submitted_by, status, assigned_to, due_date, follow_up_required, email_recipients, "
        "image_names, last_updated";
    // Exists only in memory and is never added to the database; the export just needs a user to
    // act for.
    const User admin{.username = "admin", .role = "admin"};
    Measured csv{}, sqlite{};
    // The two sides take turns, so a slow spell of the machine is less likely to hit only one of
    // them.
    for (int round = 0; round < 3; ++round) {
        const Measured ours = measure([&] {
            db::Engine engine(url);
            db::Session session(engine);
            return reports::export_reports_csv(session, admin, {}).bytes.size();
        });
        const Measured baseline = measure([&] {
            return run_child(
                       {.arguments = {"sqlite3", "-csv", "-header", (folder / "bench.db").string(),
                                      "SELECT " + columns +
                                          " FROM reports ORDER BY submitted_at DESC"},
                        .environment = std::nullopt})
                .standard_output.size();
        });
        // Keeps the fastest round as a whole, so time, processor time and peak come from the same
        // run: 0.30, 0.25 and 0.28 s keep the second. Round 0 is always taken, because no run
        // could beat the initial 0 seconds.
        if (round == 0 || ours.seconds < csv.seconds) csv = ours;
        if (round == 0 || baseline.seconds < sqlite.seconds) sqlite = baseline;
    }

    // Processor time beside wall time: the machine may be shared.
    std::printf("\n%-34s %10s  %10s  %12s  %16s\n", "", "time", "cpu", "peak memory", "output");
    print("idle child (memory baseline)", idle);
    print("PDF of the report", pdf);
    print("Word file of the report", word);
    print("LibreOffice: Word file to PDF", office);
    const std::string at_once = std::to_string(options.at_once) + " at once";
    print("8000 x 8000 PNG: PDF alone", png_pdf);
    print("8000 x 8000 PNG: PDF " + at_once, png_pdfs);
    print("8000 x 8000 PNG: Word alone", png_word);
    print("8000 x 8000 PNG: Word " + at_once, png_words);
    print("reports CSV (query and file)", csv);
    print("sqlite3 -csv of the same rows", sqlite);
    // Prints from "Pages:" to the end of that line, and leaves the line out if pdfinfo gave none.
    const auto page_line = pages.standard_output.find("Pages:");
    if (page_line != std::string::npos)
        std::printf("\nPDF %s\n",
                    pages.standard_output
                        .substr(page_line, pages.standard_output.find('\n', page_line) - page_line)
                        .c_str());
    // Wall time against wall time: 0.8 s beside 10 s prints 0.080, within the target of 0.1.
    std::printf("PDF / LibreOffice:  %.3f  (target: at most 0.1, and the PDF under 1 s)\n",
                pdf.seconds / office.seconds);
    std::printf("Word / LibreOffice: %.3f\n", word.seconds / office.seconds);
    std::printf("CSV / sqlite3:      %.2f  (target: at most 3)\n", csv.seconds / sqlite.seconds);
    std::printf(
        "8000 x 8000 PNG, %s: PDF %.1f MiB and %.3f s, Word %.1f MiB and %.3f s "
        "(target: under 512 MiB, each within 3 s)\n",
        at_once.c_str(), png_pdfs.peak_kib / 1024.0, png_pdfs.seconds, png_words.peak_kib / 1024.0,
        png_words.seconds);
    // The targets are only printed beside the figures. Missing one does not change the exit code.
    return 0;
}
