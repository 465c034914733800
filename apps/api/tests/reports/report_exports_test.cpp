/*
 * These tests store reports with their photos, follow-ups and audit events, export them as PDF,
 * Word or CSV, and read the result back to check its text, pictures and layout. One fixture
 * supplies a seeded database, a storage folder and a pool of document threads, and its helpers
 * commit their rows so that later sessions can read them. Documents are made in two steps, first
 * reading the content through a session and then drawing it from that content and the storage
 * folder. Some tests call the builders directly; others go through the export functions, which
 * also check the user and the format. The suite is parametrised by database backend.
 */
#include "app/services/reports/report_exports.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "app/bounded_pool.hpp"
#include "app/db/schema.hpp"
#include "app/errors.hpp"
#include "app/models/user_preference.hpp"
#include "app/services/reports/report_export_files.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_test_database.hpp"
#include "support/document_reader.hpp"
#include "support/every_script.hpp"
#include "support/test_pictures.hpp"

namespace teskar::test {
namespace {

using namespace api;
using namespace api::reports;
namespace fs = std::filesystem;

// The parse result is dereferenced unchecked, so the text must be a valid time. Both
// "2026-01-10T08:00:00Z" and "2026-03-31 00:00:00" are used here.
DateTime at(const char* text) { return *parse_datetime(text); }

// A 4000 x 3000 photo, made once: encoding it takes a while.
const std::string& large_photo() {
    static const std::string photo = jpeg_picture(4000, 3000);
    return photo;
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Gives each test its own users, storage root and document threads. Helpers open a fresh session
// per call and commit before returning, so what one adds is visible to the next.
class ReportExports : public BackendDatabaseTest<Schema::AllTables> {
  protected:
    void SetUp() override {
        BackendDatabaseTest::SetUp();
        // Without a database there is nothing to seed, and session() would dereference a null
        // pointer.
        if (!database_) return;
        // The root is a subfolder of the temporary folder, which leaves room for a file beside it:
        // outside.jpg in the evidence test lies outside the storage root yet still inside the
        // temporary folder.
        root_ = folder_ / "storage";
        fs::create_directories(root_);
        // The users cover the time zone cases: berlin has a zone with summer time, nowhere has a
        // name that is no real zone, and jdoe and other have no preference row. Tokyo's zone
        // matches none of the expected times, so it would show up if the reader's zone were used.
        add_user("berlin", "staff", "Europe/Berlin");
        add_user("nowhere", "staff", "Atlantis/Capital");
        add_user("tokyo", "admin", "Asia/Tokyo");
        add_user("jdoe", "staff");
        add_user("other", "staff");
        add_user("viewer", "client");
    }

    db::Session session() { return db::Session(database_->engine()); }

    // Adds the user and, only when a zone is given, a preference row under the same name. Both go
    // into one commit.
    User add_user(const std::string& name, const std::string& role,
                  std::optional<std::string> zone = std::nullopt) {
        db::Session s = session();
        User user{.username = name, .password_hash = "x", .role = role};
        s.add(user);
        if (zone) {
            UserPreference preference{.username = name, .timezone = *zone};
            s.add(preference);
        }
        s.commit();
        return user;
    }

    // The first match is dereferenced directly, so the name must be one that add_user has stored.
    User user(const std::string& name) {
        db::Session s = session();
        return *s.query<User>().where(db::eq(&User::username, name)).first();
    }

    // A report submitted by `submitter` with the values of the bare fixture.
    Report add_report(const std::string& id, const std::string& submitter,
                      std::function<void(Report&)> change = {}) {
        // The two moments lie either side of the change to summer time, so one report shows both
        // offsets of a zone: 08:00 UTC is 09:00 CET in January but 10:00 CEST in July in Berlin.
        Report report{.report_id = id,
                      .occurred_at = at("2026-01-10T08:00:00Z"),
                      .submitted_at = at("2026-07-10T08:00:00Z"),
                      .site = "North Campus",
                      .category = "Safety",
                      .sop = "Patrol SOP 4",
                      .risk = 2.5,
                      .comments = "Door found open.",
                      .submitted_by = submitter,
                      .due_date = at("2026-03-31 00:00:00"),
                      .last_updated = at("2026-07-10T08:00:00Z")};
        // The change runs before the insert, so it can override any default, and the stored row
        // and the returned report both carry it.
        if (change) change(report);
        db::Session s = session();
        s.add(report);
        s.commit();
        return report;
    }

    // Without bytes only the row is written, so the record names a file that this helper did not
    // create. The key is relative to the storage root, and uploaded must be a time that at() can
    // parse.
    void add_photo(const std::string& report_id, const std::string& key, const std::string& name,
                   const std::string& type, const char* uploaded,
                   std::optional<std::string> bytes = std::nullopt) {
        if (bytes) {
            // Keys such as "reports/RPT-WORD/..." contain folders, which have to exist before the
            // file can be written.
            fs::create_directories((root_ / key).parent_path());
            write_file(root_ / key, *bytes);
        }
        db::Session s = session();
        ReportPhoto photo{.report_id = report_id,
                          .storage_key = key,
                          .original_name = name,
                          .content_type = type,
                          .uploaded_at = at(uploaded)};
        s.add(photo);
        s.commit();
    }

    void add_follow_up(ReportFollowUp follow_up) {
        db::Session s = session();
        s.add(follow_up);
        s.commit();
    }

    // The event is tied to its report by the type "report" and the report id as text. The actor is
    // fixed, so a test that needs another one has to build its own row.
    void add_audit(const std::string& report_id, const char* occurred, const std::string& action,
                   const std::string& field, const std::string& old_value,
                   const std::string& new_value, const std::string& note) {
        db::Session s = session();
        AuditEvent event{.occurred_at = at(occurred),
                         .entity_type = "report",
                         .entity_id = report_id,
                         .actor = "jdoe",
                         .action = action,
                         .field = field,
                         .old_value = old_value,
                         .new_value = new_value,
                         .note = note};
        s.add(event);
        s.commit();
    }

    // Drawn as the service draws them: on document threads, whose free ones prepare the
    // pictures ahead.
    std::string drawn(const Report& report,
                      std::string (*draw)(const ReportContent&, const fs::path&)) {
        db::Session s = session();
        // The content is read in full on the calling thread; the drawing function gets only that
        // content and the storage root, never the session.
        const ReportContent content = read_report_content(s, report);
        std::string bytes;
        // The job writes into a local variable by reference and that variable is returned next, so
        // this depends on run() coming back only after the job has finished.
        documents_.run([&] { bytes = draw(content, root_); });
        return bytes;
    }
    std::string pdf(const Report& report) { return drawn(report, build_report_pdf); }
    std::string docx(const Report& report) { return drawn(report, build_report_docx); }

    // The qpdf check uses EXPECT, so a damaged file fails the test with qpdf's message but is
    // still returned, and the checks that follow also report what they find.
    std::unique_ptr<PdfFile> checked_pdf(const Report& report) {
        auto file = std::make_unique<PdfFile>(pdf(report));
        std::string qpdf;
        EXPECT_TRUE(file->passes_qpdf_check(qpdf)) << qpdf;
        return file;
    }

    // Members are destroyed in reverse order, so the pool goes before the folder its threads read
    // pictures from. Keep the pool declared last.
    TempDir folder_;
    fs::path root_;
    BoundedPool documents_{4, 4};
};

TEST_P(ReportExports, ABareReportIsOnePageOfHeaderSummaryAndTheFourSections) {
    const Report report = add_report("RPT-20260710-0000BA5E", "berlin");
    const auto file = checked_pdf(report);
    EXPECT_EQ(file->pages(), 1);
    EXPECT_EQ(file->info().at("Title"), "RPT-20260710-0000BA5E");
    const std::string text = flat(file->text());
    // Each string spans two label and value pairs of a summary row, so it also checks which cells
    // stand side by side. Type shows the SOP because no subcategory is set, and an empty assignee
    // reads "Unassigned" where other empty values read "Not recorded".
    for (const char* expected : {
             "Y.M.I.R. FOLM Operational Report RPT-20260710-0000BA5E",
             "Status Open Risk 2.5",
             "Site North Campus Location Not recorded",
             "Category Safety Type Patrol SOP 4",
             "Submitted by berlin Assigned to Unassigned",
             "Due date 2026-03-31 External ref. Not recorded",
             "Observation / Incident Narrative Door found open.",
             "People Involved or Witnesses Not recorded",
             "Actions Taken Not recorded",
             "Notifications and Escalation Not recorded",
         }) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin: " << text;
    }
    // Sections for photos, follow-ups and audit events are left out, heading included, when the
    // report has none. The four narrative sections stay even when empty.
    for (const char* absent : {"Evidence", "Follow-Up History", "Permanent Audit Trail"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
}

TEST_P(ReportExports, NarrativesShowMarkupLiterallyAndLineFeedsAsLineBreaks) {
    const Report report = add_report("RPT-MARKUP", "berlin", [](Report& r) {
        // The text mixes raw markup with an entity that is already escaped. The tags must not turn
        // into bold type, and "&amp;" must keep its five characters instead of becoming "&".
        r.comments = "<b>Bold?</b> Tom & Jerry \"quoted\" 'single'\nSecond line &amp; more";
        r.people_involved = "Иван Петров — witness";
        // Surrounding blanks and the final line feed are dropped when drawn, so the heading is
        // followed directly by "trimmed".
        r.actions_taken = "  trimmed  \n";
    });
    // The text is not flattened here, because the line breaks are part of what is checked.
    const std::string text = checked_pdf(report)->text();
    EXPECT_NE(text.find("<b>Bold?</b> Tom & Jerry \"quoted\" 'single'\nSecond line &amp; more\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Иван Петров — witness"), std::string::npos) << text;
    EXPECT_NE(text.find("Actions Taken\ntrimmed\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Notifications and Escalation\nNot recorded\n"), std::string::npos);

    const std::string word = docx_text(docx(report));
    EXPECT_NE(word.find("Observation / Incident Narrative\n<b>Bold?</b> Tom & Jerry \"quoted\" "
                        "'single'\nSecond line &amp; more\n"),
              std::string::npos)
        << word;
    EXPECT_NE(word.find("Actions Taken\ntrimmed\n"), std::string::npos) << word;
}

// Officers', guests' and sites' names come in every script: in the summary cells, the
// narratives, the follow-up and audit tables they show as typed, drawn by fonts that have
// them, and a Chinese sentence wraps inside the page.
TEST_P(ReportExports, NamesSitesAndNarrativesInEveryScriptShowAsTyped) {
    const std::string site = "北门 · Северный вход · Βόρεια πύλη " + kEmoji;
    const Report report = add_report("RPT-20260710-00C0FFEE", "山田太郎", [&](Report& r) {
        r.site = site;
        r.location_area = "東京本社";
        r.comments = every_script_narrative();
        r.people_involved = kCjkNames;
        r.actions_taken = kCyrillicName + " / " + kGreekName;
        r.assigned_to = "김민수";
    });
    add_follow_up({.report_id = report.report_id,
                   .created_at = at("2026-07-11T12:30:00Z"),
                   .created_by = "김민수",
                   .entry_type = "Follow-up",
                   .note = "Handed over to " + kCjkNames + " " + kEmoji});
    add_audit(report.report_id, "2026-07-11T12:31:00Z", "Updated", "site", "North Campus", site,
              "");
    const auto file = checked_pdf(report);
    // The helper returns a description of what it finds wrong, so an empty string is the passing
    // result and a failure prints the details.
    EXPECT_EQ(
        every_script_faults(
            *file, {"Site " + site, "Location 東京本社", "Submitted by 山田太郎 Assigned to 김민수",
                    every_script_narrative(), kCjkNames, kCyrillicName + " / " + kGreekName,
                    "김민수 Follow-up Handed over to " + kCjkNames + " " + kEmoji,
                    "North Campus → " + site}),
        "");
    // The page is 8.5 in wide with a 0.55 in margin, and there are 72 points to the inch: 7.95 x
    // 72 = 572.4. Half a point is allowed for rounding.
    const double right_margin = (8.5 - 0.55) * 72;
    for (const PdfWord& word : file->words())
        EXPECT_LE(word.x_max, right_margin + 0.5) << word.text;
}

// Only SQLite keeps bytes that are not UTF-8 (PostgreSQL refuses them), as imported rows
// may hold them.
TEST_P(ReportExports, BytesThatAreNotUtf8ShowAsReplacementCharacters) {
    if (GetParam() != Backend::Sqlite) GTEST_SKIP() << "PostgreSQL stores UTF-8 only";
    const Report report = add_report("RPT-BYTES", "berlin", [](Report& r) {
        // The byte FF cannot occur in UTF-8 at all. E9, used for the site, would open a three-byte
        // sequence, but the text ends there. Each must come out as one U+FFFD with the text around
        // it kept.
        r.notifications = "Bad \xFF byte";
        r.site = "Caf\xE9";
    });
    const std::string text = flat(checked_pdf(report)->text());
    EXPECT_NE(text.find("Bad \uFFFD byte"), std::string::npos) << text;
    EXPECT_NE(text.find("Site Caf\uFFFD"), std::string::npos) << text;
    const std::string word = docx_text(docx(report));
    EXPECT_NE(word.find("Bad \uFFFD byte"), std::string::npos) << word;
    EXPECT_NE(word.find("Caf\uFFFD"), std::string::npos) << word;
}

TEST_P(ReportExports, TimesShowInTheSubmittersZoneWhoeverAsks) {
    struct Case {
        const char* submitter;
        const char* observed;
        const char* submitted;
    };
    // Only berlin has a usable zone. An unknown zone, no preference row and an empty submitter all
    // fall back to US Eastern time, where 08:00 UTC is 03:00 EST in January and 04:00 EDT in July.
    const std::vector<Case> cases = {
        {"berlin", "2026-01-10 09:00 CET", "2026-07-10 10:00 CEST"},
        {"nowhere", "2026-01-10 03:00 EST", "2026-07-10 04:00 EDT"},
        {"jdoe", "2026-01-10 03:00 EST", "2026-07-10 04:00 EDT"},  // no preference row
        {"", "2026-01-10 03:00 EST", "2026-07-10 04:00 EDT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.submitter);
        // The submitter's name makes the id unique for each case; the empty submitter yields
        // "RPT-ZONE-".
        const Report report = add_report(std::string("RPT-ZONE-") + c.submitter, c.submitter);
        add_follow_up({.report_id = report.report_id,
                       .created_at = at("2026-07-11T12:30:00Z"),
                       .created_by = "tokyo",
                       .entry_type = "Follow-up",
                       .note = "checked"});
        for (const char* format : {"pdf", "word"}) {
            db::Session s = session();
            // Asked by an administrator in Tokyo.
            const ExportFile file = draw_report_document(
                read_report_document(s, user("tokyo"), report.report_id, format), root_);
            const std::string text = std::string(format) == "pdf" ? flat(PdfFile(file.bytes).text())
                                                                  : flat(docx_text(file.bytes));
            SCOPED_TRACE(format);
            EXPECT_NE(text.find(c.observed), std::string::npos) << text;
            EXPECT_NE(text.find(c.submitted), std::string::npos) << text;
            // Both the person asking and the author of the follow-up are tokyo, so JST would
            // appear if either one's zone were used.
            EXPECT_EQ(text.find("JST"), std::string::npos) << text;
            // The due date is a calendar day and is not converted. Moved to Eastern time, midnight
            // UTC on 31 March would become 20:00 on 30 March.
            EXPECT_NE(text.find("Due date 2026-03-31"), std::string::npos) << text;
        }
    }
}

TEST_P(ReportExports, FollowUpWorkflowTextsDifferBetweenPdfAndWord) {
    const Report report = add_report("RPT-FLOW", "jdoe");
    // The three entries cover different cases: this one changes status and assignee but has no
    // text, the second has an empty old status with both an action and a note, and the third
    // repeats the same status and assignee, which counts as no change.
    add_follow_up({.report_id = report.report_id,
                   .created_at = at("2026-07-11T10:00:00Z"),
                   .created_by = "tokyo",
                   .entry_type = "Follow-up",
                   .status_from = "Resolved",
                   .status_to = "Closed",
                   .assigned_from = "",
                   .assigned_to = "jdoe"});
    add_follow_up({.report_id = report.report_id,
                   .created_at = at("2026-07-11T11:00:00Z"),
                   .created_by = "tokyo",
                   .entry_type = "Workflow update",
                   .note = "first note",
                   .action_taken = "Called the guard",
                   .status_from = "",
                   .status_to = "Open"});
    add_follow_up({.report_id = report.report_id,
                   .created_at = at("2026-07-11T12:00:00Z"),
                   .created_by = "tokyo",
                   .entry_type = "Follow-up",
                   .note = "only a note",
                   .status_from = "Open",
                   .status_to = "Open",
                   .assigned_from = "jdoe",
                   .assigned_to = "jdoe"});
    const std::string text = flat(checked_pdf(report)->text());
    // The PDF labels each change, writes an empty old status as a dash and an empty old assignee
    // as "Unassigned", and puts the action before the note. An entry without a change shows its
    // type in the workflow column.
    for (const char* expected : {
             "Date By Workflow Entry",
             "Status: Resolved → Closed; Assigned: Unassigned → jdoe",
             "Workflow update",
             "Status: — → Open",
             "Called the guard first note",
             "Follow-up",
             "only a note",
         })
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin: " << text;
    // Oldest first.
    EXPECT_LT(text.find("Resolved → Closed"), text.find("— → Open"));
    EXPECT_LT(text.find("— → Open"), text.find("only a note"));

    const std::string word = docx_text(docx(report));
    // Word shows only the status change, without a label. The entry has neither action nor note,
    // so its text falls back to "Workflow update" although its type is "Follow-up".
    EXPECT_NE(word.find("\nResolved → Closed\nWorkflow update\n"), std::string::npos) << word;
    // An empty old status stays blank in Word, leaving a space before the arrow where the PDF has
    // a dash.
    EXPECT_NE(word.find("\n → Open\nCalled the guard\nfirst note\n"), std::string::npos) << word;
    // With status and assignee unchanged, the workflow cell holds the entry type instead of an
    // arrow.
    EXPECT_NE(word.find("\nFollow-up\nonly a note\n"), std::string::npos) << word;
    EXPECT_EQ(word.find("Status:"), std::string::npos) << word;
    EXPECT_EQ(word.find("Assigned:"), std::string::npos) << word;
}

TEST_P(ReportExports, EvidenceShowsVerifiedPicturesAndAnnouncesWhatIsUnavailable) {
    const Report report = add_report("RPT-EVIDENCE", "berlin");
    // This is a real picture placed beside the storage root, so if it is left out, the reason is
    // where its key points and not that the file is absent or unreadable.
    write_file(folder_ / "outside.jpg", jpeg_picture(40, 30));
    add_photo(report.report_id, "reports/RPT-EVIDENCE/aaaaaaaaaaaa_front.jpg", "front.jpg",
              "image/jpeg", "2026-07-10T09:00:00Z", large_photo());
    // Only the first 5000 bytes are kept, so the file starts like a JPEG but its picture data
    // breaks off.
    add_photo(report.report_id, "reports/RPT-EVIDENCE/bbbbbbbbbbbb_damaged.JPG", "damaged.JPG",
              "image/jpeg", "2026-07-10T09:01:00Z", large_photo().substr(0, 5000));
    // No bytes are passed, so the row points to a file inside the root that does not exist.
    add_photo(report.report_id, "reports/RPT-EVIDENCE/cccccccccccc_gone.png", "gone.png",
              "image/png", "2026-07-10T09:02:00Z");
    add_photo(report.report_id, "../outside.jpg", "outside.jpg", "image/jpeg",
              "2026-07-10T09:03:00Z");
    // An attachment that is not a picture gets its caption and nothing below it, neither a preview
    // nor a message.
    add_photo(report.report_id, "reports/RPT-EVIDENCE/dddddddddddd_notes.pdf", "notes.pdf",
              "application/pdf", "2026-07-10T09:04:00Z", "%PDF-1.4 not really");
    add_photo(report.report_id, "reports/RPT-EVIDENCE/eeeeeeeeeeee_side.webp", "side.webp",
              "image/webp", "2026-07-10T09:05:00Z", webp_picture(200, 100, true));

    const auto file = checked_pdf(report);
    const std::string text = file->text();
    EXPECT_NE(text.find("front.jpg · image/jpeg · 2026-07-10 11:00 CEST\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("damaged.JPG · image/jpeg · 2026-07-10 11:01 CEST\n"), std::string::npos);
    EXPECT_NE(text.find("gone.png · image/png · 2026-07-10 11:02 CEST\n"), std::string::npos);
    EXPECT_NE(text.find("outside.jpg · image/jpeg · 2026-07-10 11:03 CEST\nStored evidence file "
                        "is unavailable in this installation.\n"),
              std::string::npos)
        << text;
    // Only the key that leaves the storage root gets this message. The absent gone.png shows just
    // its caption, and the PDF does not announce the damaged picture either.
    EXPECT_EQ(count_of(text, "Stored evidence file is unavailable in this installation."), 1u);
    EXPECT_EQ(text.find("Image preview could not be embedded"), std::string::npos);
    const auto images = file->images();
    // Only front.jpg and side.webp can be drawn. ASSERT stops the test here, because the checks
    // below index both entries.
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].encoding, "jpeg");
    // 6.13 in x 4.6 in, decoded to no fewer than 200 pixels per inch of that (pdfimages
    // rounds the pixels per inch).
    EXPECT_NEAR(images[0].width / images[0].x_ppi, 4000 * 4.6 / 3000, 0.02);
    // Height is the limit for a 4 : 3 picture: at the full width of 6.8 in it would be 5.1 in
    // high, so it is held to 4.6 in and becomes 6.13 in wide.
    EXPECT_NEAR(images[0].height / images[0].y_ppi, 4.6, 0.02);
    EXPECT_GE(images[0].y_ppi, 200);
    // Fewer than half of the 4000 stored columns proves that the photo was reduced before
    // embedding. At 200 pixels per inch, 6.13 in still needs about 1227 of them.
    EXPECT_LT(images[0].width, 2000);
    // A small picture is not enlarged in the PDF: 200 pixels at 72 per inch take 2.78 in.
    EXPECT_EQ(images[1].width, 200);
    EXPECT_NEAR(images[1].x_ppi, 72, 1);

    const std::string word_file = docx(report);
    const std::string word = docx_text(word_file);
    // One passage covers all six photos, which also fixes their order. An empty line after a
    // caption stands for an embedded picture. Unlike the PDF, Word announces the damaged picture.
    EXPECT_NE(word.find("front.jpg · image/jpeg · 2026-07-10 11:00 CEST\n\n"
                        "damaged.JPG · image/jpeg · 2026-07-10 11:01 CEST\n"
                        "Image preview could not be embedded; the original evidence remains "
                        "stored with the report.\n"
                        "gone.png · image/png · 2026-07-10 11:02 CEST\n"
                        "outside.jpg · image/jpeg · 2026-07-10 11:03 CEST\n"
                        "Stored evidence file is unavailable in this installation.\n"
                        "notes.pdf · application/pdf · 2026-07-10 11:04 CEST\n"
                        "side.webp · image/webp · 2026-07-10 11:05 CEST\n\n"),
              std::string::npos)
        << word;
    const auto members = zip_members(word_file);
    // 6.2 in wide at no fewer than 200 pixels per inch.
    const Pixels embedded = decoded(members.at("word/media/image1.jpeg"));
    EXPECT_GE(embedded.width, 1240);
    EXPECT_LT(embedded.width, 2000);
    // Cross-multiplying tests the exact 4 : 3 shape in whole numbers, without rounding; 1500 x
    // 1125 would pass, for example.
    EXPECT_EQ(embedded.height * 4, embedded.width * 3);
    // Picture files are numbered by what is embedded, so the sixth photo is image2. It was
    // uploaded as WebP and is stored in the Word file as PNG.
    EXPECT_TRUE(members.at("word/media/image2.png").starts_with("\x89PNG"));
    const std::string& xml = members.at("word/document.xml");
    // 6.2 in wide, in proportion: 5669280 x 4251960 EMU, and 5669280 x 2834640.
    EXPECT_NE(xml.find(R"(<wp:extent cx="5669280" cy="4251960"/>)"), std::string::npos);
    // At 914400 EMU to the inch, 6.2 in is 5669280, and the 2 : 1 picture is half as high. Word
    // stretches the 200-pixel picture to this width, where the PDF keeps its natural size.
    EXPECT_NE(xml.find(R"(<wp:extent cx="5669280" cy="2834640"/>)"), std::string::npos);
}

// A picture of four coloured quarters as it should print, and what it looks like stored
// with each EXIF orientation: the side of the upright picture that the stored first row
// and first column show.
struct Quarters {
    static constexpr int kColours[4][3] = {
        {220, 30, 30}, {30, 200, 30}, {30, 30, 220}, {240, 240, 40}};  // TL TR BL BR

    // Takes coordinates of the upright picture. In a 96 x 64 picture, (50, 10) lies in the right
    // half and the upper half, so the index is 0 + 1 and the colour is that of the top right
    // quarter.
    static const int* colour_at(int x, int y, int width, int height) {
        return kColours[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)];
    }

    // Orientations 1 to 8: the side shown by stored row 0, and by stored column 0.
    static constexpr const char* kSides[9][2] = {
        {},
        {"top", "left"},
        {"top", "right"},
        {"bottom", "right"},
        {"bottom", "left"},
        {"left", "top"},
        {"right", "top"},
        {"right", "bottom"},
        {"left", "bottom"},
    };

    // Builds the pixels as a camera would store them by working out, for each stored position,
    // which upright pixel belongs there. The width and height passed in are those of the upright
    // picture.
    static Pixels stored(int width, int height, int orientation) {
        // The orientation must be 1 to 8. Entry 0 of the table holds null pointers, from which no
        // string can be made.
        const std::string row_side = kSides[orientation][0];
        const std::string column_side = kSides[orientation][1];
        // When the first stored row shows the left or right side, the picture lies on its side, so
        // the stored width and height are swapped.
        const bool across = row_side == "left" || row_side == "right";
        Pixels pixels{
            .width = across ? height : width, .height = across ? width : height, .channels = 3};
        for (int sy = 0; sy < pixels.height; ++sy)
            for (int sx = 0; sx < pixels.width; ++sx) {
                int x = 0;
                int y = 0;
                if (across) {
                    // On its side, stored rows run along the upright x axis and stored columns
                    // along y. With orientation 6 and an upright size of 96 x 64, the stored
                    // picture is 64 x 96, and its first pixel gets x = 95 - 0 and y = 0, the
                    // upright top right corner.
                    x = row_side == "left" ? sy : width - 1 - sy;
                    y = column_side == "top" ? sx : height - 1 - sx;
                } else {
                    y = row_side == "top" ? sy : height - 1 - sy;
                    x = column_side == "left" ? sx : width - 1 - sx;
                }
                const int* colour = colour_at(x, y, width, height);
                pixels.data.insert(pixels.data.end(), colour, colour + 3);
            }
        return pixels;
    }

    // Each quarter's middle has its colour; `printed` is upright and `width` : `height`.
    static void expect_upright(const Pixels& printed, int width, int height) {
        // The ratio catches a picture left on its side: 96 x 64 gives 1.5, while the same picture
        // unturned would give 0.67.
        EXPECT_NEAR(static_cast<double>(printed.width) / printed.height,
                    static_cast<double>(width) / height, 0.02);
        for (int quarter = 0; quarter < 4; ++quarter) {
            // Samples the centre of each quarter, away from the edges where JPEG blends
            // neighbouring colours. For 96 x 64 the points are x = 24 or 72 and y = 16 or 48.
            const int x = printed.width / 4 + (quarter % 2) * printed.width / 2;
            const int y = printed.height / 4 + (quarter / 2) * printed.height / 2;
            const std::vector<int> pixel = printed.rgb(x, y);
            // The tolerance of 24 absorbs JPEG loss, yet any two of the four colours differ by far
            // more than that in at least one channel.
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(pixel[c], kColours[quarter][c], 24)
                    << "quarter " << quarter << " channel " << c;
        }
    }
};

TEST_P(ReportExports, PhotosPrintUprightWhateverTheirExifOrientation) {
    struct Case {
        int orientation;
        int width;  // upright
        int height;
    };
    // Eight small pictures cover the orientations at their natural size, and two large ones that
    // are stored sideways combine turning with reduction.
    std::vector<Case> cases;
    for (int orientation = 1; orientation <= 8; ++orientation)
        cases.push_back({orientation, 96, 64});
    // Large enough to be decoded smaller than stored.
    cases.push_back({6, 3000, 2000});
    cases.push_back({8, 2000, 3000});
    const Report report = add_report("RPT-TURNED", "berlin");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // The photos share one original name, so the key needs a different prefix for each: twelve
        // times "a", then twelve times "b", and so on.
        const std::string key = "reports/RPT-TURNED/" + std::string(12, 'a' + i) + "_p.jpg";
        // Minutes from 10 upwards keep two digits and follow the order of the cases, so picture i
        // in a document belongs to case i. The test's last check rebuilds the bytes of case 0 with
        // the same arguments, so a change here has to be repeated there.
        add_photo(report.report_id, key, "p.jpg", "image/jpeg",
                  ("2026-07-10T09:" + std::to_string(10 + i) + ":00Z").c_str(),
                  with_exif_orientation(jpeg_of(Quarters::stored(c.width, c.height, c.orientation)),
                                        c.orientation, i % 2 == 0));
    }

    const auto file = checked_pdf(report);
    const auto images = file->images();
    const std::vector<std::string> extracted = file->image_files();
    // Both lists are indexed by case below, so a wrong count has to end the test first.
    ASSERT_EQ(images.size(), cases.size());
    ASSERT_EQ(extracted.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("PDF, orientation " + std::to_string(cases[i].orientation) + ", " +
                     std::to_string(cases[i].width) + " x " + std::to_string(cases[i].height));
        // Drawn at the upright natural size, scaled down to fit.
        EXPECT_NEAR(images[i].x_ppi, images[i].y_ppi, 1);
        // The picture is fitted into 6.8 x 4.6 in, or 489.6 x 331.2 points, and never enlarged. 96
        // x 64 keeps scale 1; 3000 x 2000 is limited by width to 0.163, and 2000 x 3000 by height
        // to 0.110.
        const double scale = std::min({1.0, 6.8 * 72 / cases[i].width, 4.6 * 72 / cases[i].height});
        EXPECT_NEAR(images[i].width / images[i].x_ppi, cases[i].width * scale / 72, 0.02);
        // The extracted picture itself has to be upright, so the pixels must have been turned
        // before embedding.
        Quarters::expect_upright(decoded(extracted[i]), cases[i].width, cases[i].height);
    }

    const auto members = zip_members(docx(report));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("Word, orientation " + std::to_string(cases[i].orientation) + ", " +
                     std::to_string(cases[i].width) + " x " + std::to_string(cases[i].height));
        const Pixels embedded =
            decoded(members.at("word/media/image" + std::to_string(i + 1) + ".jpeg"));
        Quarters::expect_upright(embedded, cases[i].width, cases[i].height);
    }
    // The stored files stay as they were uploaded.
    EXPECT_EQ(read_file(root_ / ("reports/RPT-TURNED/" + std::string(12, 'a') + "_p.jpg")),
              with_exif_orientation(jpeg_of(Quarters::stored(96, 64, 1)), 1, true));
}

TEST_P(ReportExports, LongHistoriesContinueOverPagesWithTheirHeaderRows) {
    const Report report = add_report("RPT-LONG", "jdoe");
    // Each word carries the length of the text before it: "entry0 entry7 entry14 " and so on. No
    // two words are alike, so a lost, repeated or moved one shows up in the comparison.
    std::string entry;
    while (entry.size() < 3000) entry += "entry" + std::to_string(entry.size()) + " ";
    add_follow_up({.report_id = report.report_id,
                   .created_at = at("2026-07-11T10:00:00Z"),
                   .created_by = "jdoe",
                   .entry_type = "Follow-up",
                   .action_taken = entry});
    // The events are one second apart, so their order is definite. Event 65, for example, falls at
    // 10:11:05; the padding keeps the seconds at two digits.
    for (int i = 0; i < 300; ++i) {
        const std::string at_text = "2026-07-12T10:" + std::to_string(10 + i / 60) + ":" +
                                    (i % 60 < 10 ? "0" : "") + std::to_string(i % 60) + "Z";
        // Odd events have a field and no note and show their change; even ones have a note and no
        // field and show the note. That makes 150 of each kind for the checks at the end.
        add_audit(report.report_id, at_text.c_str(), "Report updated", i % 2 ? "status" : "",
                  "Open", "Closed", i % 2 ? "" : "audit note " + std::to_string(i));
    }
    const auto file = checked_pdf(report);
    const std::vector<PdfWord> words = file->words();

    // The 3,000-character entry runs over more than one page, whole and in order.
    std::string entry_read;
    std::set<int> entry_pages;
    // The comparison is case-sensitive, so the column title "Entry" is not collected with the
    // words of the text.
    for (const PdfWord& word : words)
        if (word.text.starts_with("entry")) {
            entry_read += word.text + " ";
            entry_pages.insert(word.page);
        }
    // A space was added after each collected word, which matches the way the text was built,
    // including its trailing space.
    EXPECT_EQ(entry_read, entry);
    EXPECT_GE(entry_pages.size(), 2u);

    // The audit trail starts a page of its own, and every page from there begins with the
    // header row: its five titles side by side above every other word of the table.
    int audit_page = 0;
    // The audit heading is found by its first word. The page number stays 0 if the word does not
    // appear, and the ASSERT below stops on that.
    for (const PdfWord& word : words)
        if (word.text == "Permanent") audit_page = word.page;
    ASSERT_GT(audit_page, 0);
    EXPECT_EQ(words.at(0).page, 1);
    const int pages = file->pages();
    EXPECT_GE(pages, audit_page + 2);
    for (int page = audit_page; page <= pages; ++page) {
        SCOPED_TRACE(page);
        std::vector<PdfWord> on_page;
        // The section title stands above the table on its first page, so its words are taken out
        // to leave the header row as the first line.
        for (const PdfWord& word : words)
            if (word.page == page && word.text != "Permanent" && word.text != "Audit" &&
                word.text != "Trail")
                on_page.push_back(word);
        ASSERT_FALSE(on_page.empty());
        // The first remaining word sets the height of the header line. Words within half a point
        // of it belong to that line, and no word may stand higher.
        const double header_y = on_page.front().y_min;
        std::string header;
        for (const PdfWord& word : on_page) {
            EXPECT_GE(word.y_min, header_y - 0.5) << word.text;
            if (std::abs(word.y_min - header_y) < 0.5) header += word.text + " ";
        }
        // Comparing the whole line rather than searching in it shows that no cell of an event has
        // ended up beside the titles.
        EXPECT_EQ(header, "Date Actor Action Field Change / Note ");
    }
    // The follow-up table must be finished before the audit page begins, so none of its words may
    // appear there.
    if (audit_page > 1) {
        for (const PdfWord& word : words)
            if (word.page == audit_page) {
                EXPECT_EQ(word.text.find("entry"), std::string::npos);
            }
    }

    // Every event once, oldest first.
    const std::string all = flat(file->text());
    std::size_t at = 0;
    for (int i = 0; i < 300; i += 2) {
        // Each search starts at the previous hit, so the notes have to appear in ascending order.
        // The trailing space keeps "audit note 2" from matching "audit note 20".
        at = all.find("audit note " + std::to_string(i) + " ", at);
        ASSERT_NE(at, std::string::npos) << i;
    }
    // Only the odd events print their old and new value, although the even ones store the same
    // pair.
    EXPECT_EQ(count_of(all, "Open → Closed"), 150u);
}

TEST_P(ReportExports, WordFilesOpenInLibreOfficeWithTheirStylesPicturesAndLines) {
    const Report report = add_report("RPT-WORD", "berlin", [](Report& r) {
        r.comments = "First line\nSecond line";
        r.subcategory = "Door";
        r.location_area = "Gate 4";
        r.assigned_to = "jdoe";
    });
    add_photo(report.report_id, "reports/RPT-WORD/aaaaaaaaaaaa_front.jpg", "front.jpg",
              "image/jpeg", "2026-07-10T09:00:00Z", large_photo());
    // The name and type say PNG but the bytes do not, so this photo has to lead to the preview
    // message.
    add_photo(report.report_id, "reports/RPT-WORD/bbbbbbbbbbbb_bad.png", "bad.png", "image/png",
              "2026-07-10T09:01:00Z", "not a png");
    add_follow_up({.report_id = report.report_id,
                   .created_at = at("2026-07-11T10:00:00Z"),
                   .created_by = "jdoe",
                   .entry_type = "Follow-up",
                   .status_from = "Open",
                   .status_to = "Monitoring"});
    add_audit(report.report_id, "2026-07-12T10:00:00Z", "Report updated", "risk", "1.0", "2.5", "");
    // With no submitter, photos, follow-ups or audit events, this report checks the empty forms of
    // the same Word document.
    const Report bare = add_report("RPT-WORD-BARE", "");
    const std::string word_file = docx(report);

    const auto members = zip_members(word_file);
    const std::string& styles = members.at("word/styles.xml");
    // The built-in heading names are written in lower case in the file while the ids are not, so
    // both parts are compared.
    for (const char* style : {R"(w:styleId="Title"><w:name w:val="Title"/>)",
                              R"(w:styleId="Heading1"><w:name w:val="heading 1"/>)",
                              R"(w:styleId="Heading2"><w:name w:val="heading 2"/>)",
                              R"(w:styleId="TableGrid"><w:name w:val="Table Grid"/>)"})
        EXPECT_NE(styles.find(style), std::string::npos) << style;
    const std::string& xml = members.at("word/document.xml");
    // The report has a summary, a follow-up and an audit table, and each uses the grid style.
    EXPECT_EQ(count_of(xml, R"(<w:tblStyle w:val="TableGrid"/>)"), 3u);
    EXPECT_NE(xml.find(R"(<w:pStyle w:val="Title"/><w:jc w:val="center"/>)"), std::string::npos);
    // The page size is given in twentieths of a point: 12240 / 1440 = 8.5 in and 15840 / 1440 = 11
    // in, which is US Letter.
    EXPECT_NE(xml.find(R"(<w:pgSz w:w="12240" w:h="15840"/>)"), std::string::npos);
    // A line feed becomes a break inside the same run, so both lines stay in one paragraph.
    EXPECT_NE(xml.find("First line</w:t><w:br/><w:t xml:space=\"preserve\">Second line"),
              std::string::npos);

    const std::string word = docx_text(word_file);
    // The extracted text puts each cell on a line of its own, row by row. The subcategory "Door"
    // takes the place of the SOP, which this report still has.
    for (const char* expected : {
             "Status / Risk\nOpen / 2.5\nSite\nNorth Campus\nSpecific location\nGate 4\n",
             "Category / Type\nSafety / Door\n",
             "Date\nBy\nWorkflow\nEntry\n2026-07-11 12:00 CEST\njdoe\nOpen → Monitoring\n"
             "Workflow update\n",
             "Date\nActor\nAction\nField\nChange / Note\n2026-07-12 12:00 CEST\njdoe\n"
             "Report updated\nrisk\n1.0 → 2.5\n",
         })
        EXPECT_NE(word.find(expected), std::string::npos) << expected << "\nin: " << word;

    // Both documents are converted in one call, and the results are read in the order in which the
    // files were passed.
    const std::vector<std::string> pdfs = word_files_as_pdf({word_file, docx(bare)});
    PdfFile converted(pdfs[0]);
    const std::string text = converted.text();
    EXPECT_NE(text.find("First line\nSecond line\n"), std::string::npos) << text;
    // The layout text keeps cells of one row on one line, so a label and its value can be matched
    // together.
    const std::string lines = flat(converted.layout_text());
    for (const char* expected : {
             "Y.M.I.R. FOLM",
             "Operational Report RPT-WORD",
             "Status / Risk Open / 2.5",
             "Specific location Gate 4",
             "Observed 2026-01-10 09:00 CET",
             "Submitted 2026-07-10 10:00 CEST",
             "Category / Type Safety / Door",
             "Assigned to jdoe",
             "Due date 2026-03-31",
             "External reference Not recorded",
             "front.jpg · image/jpeg · 2026-07-10 11:00 CEST",
             "Image preview could not be embedded; the original evidence remains stored with the "
             "report.",
             "Open → Monitoring",
             "1.0 → 2.5",
         })
        EXPECT_NE(lines.find(expected), std::string::npos) << expected << "\nin: " << lines;
    const auto images = converted.images();
    // The invalid PNG leaves no picture behind, so the photo is the only one.
    ASSERT_EQ(images.size(), 1u);
    // LibreOffice resamples pictures to 300 ppi; the drawn size stays 6.2 in x 4.65 in.
    EXPECT_NEAR(images[0].width / images[0].x_ppi, 6.2, 0.01);
    EXPECT_NEAR(images[0].height / images[0].y_ppi, 4.65, 0.01);

    const std::string bare_text = flat(PdfFile(pdfs[1]).layout_text());
    EXPECT_NE(bare_text.find("Submitted by Not recorded Assigned to Unassigned"), std::string::npos)
        << bare_text;
    for (const char* absent : {"Evidence", "Follow-Up History", "Permanent Audit Trail"})
        EXPECT_EQ(bare_text.find(absent), std::string::npos) << absent;
}

TEST_P(ReportExports, DocumentExportsCheckTheReportThenTheFormat) {
    add_report("RPT-OWN", "jdoe");
    // Being assigned to a report gives an officer access to it even when someone else submitted
    // it.
    add_report("RPT-ASSIGNED", "other", [](Report& r) { r.assigned_to = "jdoe"; });
    add_report("RPT-OTHERS", "other");
    struct Case {
        const char* user;
        const char* report;
        const char* format;
        std::optional<Refusal> refusal;
        // Holds the expected error detail when a refusal is set, and the expected content type
        // otherwise.
        const char* detail_or_type;
    };
    const char* docx_type =
        "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
    // Pairing an invalid format with a forbidden or absent report shows that the report is checked
    // first: "xlsx" is refused as a format only once the report may be read. Letter case does not
    // matter, "word" and "docx" mean the same, and an empty format is refused like an unknown one.
    const std::vector<Case> cases = {
        {"jdoe", "RPT-OWN", "pdf", std::nullopt, "application/pdf"},
        {"jdoe", "RPT-ASSIGNED", "PDF", std::nullopt, "application/pdf"},
        {"jdoe", "RPT-OTHERS", "pdf", Refusal::Forbidden, "Report outside officer scope"},
        {"jdoe", "RPT-OTHERS", "xlsx", Refusal::Forbidden, "Report outside officer scope"},
        {"viewer", "RPT-OTHERS", "Word", std::nullopt, docx_type},
        {"tokyo", "RPT-OTHERS", "DOCX", std::nullopt, docx_type},
        {"tokyo", "RPT-OTHERS", "xlsx", Refusal::NotFound, "Export format must be pdf or docx"},
        {"tokyo", "RPT-OTHERS", "", Refusal::NotFound, "Export format must be pdf or docx"},
        {"tokyo", "RPT-MISSING", "pdf", Refusal::NotFound, "Report not found"},
        {"tokyo", "RPT-MISSING", "xlsx", Refusal::NotFound, "Report not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.report + " " + c.format);
        db::Session s = session();
        try {
            const ExportFile file = draw_report_document(
                read_report_document(s, user(c.user), c.report, c.format), root_);
            // Reaching this line means that nothing was thrown, which is an error when the case
            // expects a refusal.
            ASSERT_FALSE(c.refusal);
            EXPECT_EQ(file.content_type, c.detail_or_type);
            const bool pdf = file.content_type == "application/pdf";
            EXPECT_EQ(file.filename, std::string(c.report) + (pdf ? ".pdf" : ".docx"));
            // The first bytes show the real kind of file whatever its declared type: a Word
            // document is a ZIP archive and starts with "PK".
            EXPECT_TRUE(pdf ? file.bytes.starts_with("%PDF-") : file.bytes.starts_with("PK"));
        } catch (const DomainError& error) {
            // The expected refusal is dereferenced next, so an unexpected error has to stop here,
            // printing its message.
            ASSERT_TRUE(c.refusal) << error.what();
            EXPECT_EQ(error.kind(), *c.refusal);
            EXPECT_EQ(error.detail(), c.detail_or_type);
        }
    }
}

TEST_P(ReportExports, FileNamesNeverCarryWhatAHeaderCannotHold) {
    add_report("RPT \"odd\"\r\nX-Injected: 1", "jdoe");
    db::Session s = session();
    const ExportFile file = draw_report_document(
        read_report_document(s, user("tokyo"), "RPT \"odd\"\r\nX-Injected: 1", "pdf"), root_);
    // Each run of characters that do not fit becomes one underscore: the space and quote after
    // RPT, the quote with the line break, and the colon with its space. Hyphens stay.
    EXPECT_EQ(file.filename, "RPT_odd_X-Injected_1.pdf");
}

TEST_P(ReportExports, TheCsvHoldsEveryColumnInItsFormWithQuotesOnlyWhereNeeded) {
    const Report first = add_report("RPT-CSV-1", "jdoe", [](Report& r) {
        // Together these values cover the written forms: a whole number gains ".0", lists are
        // joined with "; ", quotes inside a cell are doubled, and a comma, quote or line break
        // puts the whole cell in quotes.
        r.risk = 3;
        r.comments = "Said \"stop\", then left\r\nnext line";
        r.email_recipients = Json::array({"a@example.com", "b@example.com"});
        r.image_names = Json::array({"front.jpg", "side, left.png"});
        r.submitted_at = at("2026-03-01T14:05:09.250000Z");
        r.follow_up_required = true;
        r.location_area = "=HYPERLINK(\"x\")";  // written with an apostrophe before it
    });
    // Absent times and dates must leave their cells empty without shifting the columns after them.
    const Report second = add_report("RPT-CSV-2", "other", [](Report& r) {
        r.occurred_at = std::nullopt;
        r.due_date = std::nullopt;
        // A time on the full second is written without a fraction, while the other report's 250
        // milliseconds appear as six digits.
        r.submitted_at = at("2026-03-01T14:05:09Z");
        r.last_updated = at("2026-03-02T00:00:00.000001Z");
        r.assigned_to = "jdoe";
    });
    db::Session s = session();
    // The rows are read back from the database, so the expected text also covers what storage does
    // to times, numbers and lists.
    const std::vector<Report> rows = {*s.get<Report>(first.report_id),
                                      *s.get<Report>(second.report_id)};
    const std::string csv = build_reports_csv(rows);
    // The file begins with the UTF-8 byte order mark and ends each record with CR LF, the last one
    // included. The expected text is complete, so adding or moving a column means changing the
    // header and both rows.
    EXPECT_EQ(csv,
              "\xEF\xBB\xBF"
              "report_id,occurred_at,submitted_at,site,location_area,category,subcategory,sop,"
              "risk,comments,actions_taken,people_involved,notifications,external_reference,"
              "submitted_by,status,assigned_to,due_date,follow_up_required,email_recipients,"
              "image_names,last_updated\r\n"
              "RPT-CSV-1,2026-01-10T08:00:00Z,2026-03-01T14:05:09.250000Z,North Campus,"
              "\"'=HYPERLINK(\"\"x\"\")\",Safety,,Patrol SOP 4,3.0,"
              "\"Said \"\"stop\"\", then left\r\nnext line\",,,,,jdoe,Open,,2026-03-31,True,"
              "a@example.com; b@example.com,\"front.jpg; side, left.png\",2026-07-10T08:00:00Z\r\n"
              "RPT-CSV-2,,2026-03-01T14:05:09Z,North Campus,,Safety,,Patrol SOP 4,2.5,"
              "Door found open.,,,,,other,Open,jdoe,,False,,,2026-03-02T00:00:00.000001Z\r\n");
}

TEST_P(ReportExports, TheCsvExportFiltersExactlyKeepsStaffToTheirOwnAndPutsNewestFirst) {
    add_report("RPT-A", "jdoe", [](Report& r) { r.submitted_at = at("2026-05-01T10:00:00Z"); });
    add_report("RPT-B", "other", [](Report& r) {
        r.submitted_at = at("2026-05-03T10:00:00Z");
        r.assigned_to = "jdoe";
        r.status = "Closed";
    });
    // The site only begins with "North Campus", so this report shows whether the filter compares
    // whole values. The lower-case status of the next one does the same for letter case.
    add_report("RPT-C", "other", [](Report& r) {
        r.submitted_at = at("2026-05-02T10:00:00Z");
        r.site = "North Campus East";
    });
    add_report("RPT-D", "other", [](Report& r) {
        r.submitted_at = at("2026-05-04T10:00:00Z");
        r.status = "closed";
    });
    struct Case {
        const char* user;
        ReportCsvFilters filters;
        std::vector<std::string> ids;
    };
    // The reports were not added in order of time, so the expected lists prove the sorting. An
    // empty filter text works like no filter, and staff see what they submitted or were assigned:
    // jdoe gets RPT-B through assignment.
    const std::vector<Case> cases = {
        {"tokyo", {}, {"RPT-D", "RPT-B", "RPT-C", "RPT-A"}},
        {"viewer", {.status = "", .site = ""}, {"RPT-D", "RPT-B", "RPT-C", "RPT-A"}},
        {"jdoe", {}, {"RPT-B", "RPT-A"}},
        {"other", {}, {"RPT-D", "RPT-B", "RPT-C"}},
        {"tokyo", {.status = "Closed"}, {"RPT-B"}},
        {"tokyo", {.site = "North Campus"}, {"RPT-D", "RPT-B", "RPT-A"}},
        {"tokyo", {.site = "north campus"}, {}},
        {"jdoe", {.status = "Open", .site = "North Campus"}, {"RPT-A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        db::Session s = session();
        const ExportFile file = export_reports_csv(s, user(c.user), c.filters);
        EXPECT_EQ(file.content_type, "text/csv; charset=utf-8");
        EXPECT_EQ(file.filename, "TESKAR_reports.csv");
        std::vector<std::string> ids;
        // Rows are recognised by the line break before their id; the header's own line break
        // serves the first row. The cut of five characters fits only ids of the form "RPT-A".
        for (auto line = file.bytes.find("\r\nRPT-"); line != std::string::npos;
             line = file.bytes.find("\r\nRPT-", line + 2))
            ids.push_back(file.bytes.substr(line + 2, 5));
        EXPECT_EQ(ids, c.ids);
    }
}

// Tests written with TEST_P run only when the suite is instantiated, and the value given here is
// what GetParam() returns in the test that is limited to SQLite.
TESKAR_ON_BOTH_BACKENDS(Backends, ReportExports);

}  // namespace
}  // namespace teskar::test
