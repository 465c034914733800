// Evidence files of reports on SQLite and PostgreSQL: uploads all or nothing, downloads
// that a browser never runs, removals; two uploads and two follow-ups at once on
// PostgreSQL; and one upload, download and removal through the real service.
#include <gtest/gtest.h>

#include <future>

#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/models/audit_event.hpp"
#include "support/api_client.hpp"
#include "support/backend_fixtures.hpp"
#include "support/event_recorder.hpp"
#include "support/legacy_import.hpp"
#include "support/report_fixture.hpp"
#include "support/session_waits.hpp"
#include "support/test_pictures.hpp"
#include "support/ws_client.hpp"

namespace teskar::test {
namespace {

using namespace api;
using namespace std::chrono_literals;

constexpr const char* kReport = "RPT-20260301-0000E001";
constexpr const char* kOtherReport = "RPT-20260301-0000E002";
// The limit itself is allowed: a file of 10 * 1024 * 1024 = 10485760 bytes is accepted, and one of
// 10485761 bytes is refused with 413.
constexpr std::size_t kTenMiB = 10 * 1024 * 1024;

class ReportEvidence : public SeededAppTest {
  protected:
    void SetUp() override {
        SeededAppTest::SetUp();
        // The base SetUp can return without an application, and its return does not end this
        // function. Without this check the lines below would dereference an empty optional.
        if (!app_) return;
        add_report(*app_, kReport, "staff");
        add_report(*app_, kOtherReport, "dispatcher");
        // Each test therefore starts with one evidence row on kReport. That is why old.txt turns
        // up in the expected name lists and counts below.
        add_evidence(*app_, kReport, "old.txt", "kept");
    }

    // Posts the parts as one form. The default caller, staff, is the submitter of kReport and so
    // within its scope. The same string serves as both arguments of token_for.
    http::Reply upload(const std::vector<FilePart>& parts, const std::string& who = "staff",
                       const std::string& report = kReport) {
        const FormBody form = form_body(parts);
        return app_->call("POST", "/api/v1/reports/" + report + "/evidence",
                          app_->token_for(who, who), form.body, form.headers);
    }
    // The path is given from below /api/v1/reports, so it starts with a slash and the report id.
    // The default caller is supervisor, which is the actor the removal test later finds in the
    // audit.
    http::Reply call(const std::string& method, const std::string& path,
                     const std::string& who = "supervisor") {
        return app_->call(method, "/api/v1/reports" + path, app_->token_for(who, who));
    }
    std::filesystem::path root() const { return app_->settings().report_storage_path(); }
};

TEST_P(ReportEvidence, ARefusedUploadLeavesNoTrace) {
    const std::string jpeg = jpeg_picture(4, 4);
    const FilePart photo{"photo.jpg", "image/jpeg", jpeg};
    struct Case {
        std::string name;
        std::vector<FilePart> parts;
        long status;
        std::string detail;  // "" for request validation's list
    };
    // The length cases sit one past their limits: 252 + 4 characters of ".txt" make a name of 256
    // against 255, and "text/" plus 116 makes a type of 121 against 120. The cases with a bad
    // third file show that good files earlier in the same form are not kept. The last case sends
    // its file under the field "photos", so the required field "files" is missing.
    const std::vector<Case> cases = {
        {"six files", std::vector<FilePart>(6, photo), 422,
         "Select between one and five evidence files per upload"},
        {"a gif",
         {{"notes.gif", "image/gif", "GIF89a"}},
         415,
         "Unsupported evidence type: notes.gif"},
        {"no extension", {{"README", "text/plain", "x"}}, 415, "Unsupported evidence type: README"},
        {"only a leading dot",
         {{".txt", "text/plain", "x"}},
         415,
         "Unsupported evidence type: .txt"},
        {"no name", {{"", "text/plain", "x"}}, 415, "Unsupported evidence type: evidence"},
        {"one byte too many",
         {{"big.pdf", "application/pdf", std::string(kTenMiB + 1, 'p')}},
         413,
         "big.pdf exceeds the 10 MB file limit"},
        {"empty", {{"blank.txt", "text/plain", ""}}, 422, "blank.txt is empty"},
        {"a third file refused after two good ones",
         {photo, {"b.png", "image/png", png_picture(4, 4)}, {"c.exe", "", "MZ"}},
         415,
         "Unsupported evidence type: c.exe"},
        {"a third file empty after two good ones",
         {photo, photo, {"c.txt", "text/plain", ""}},
         422,
         "c.txt is empty"},
        {"a name too long for its column",
         {{std::string(252, 'n') + ".txt", "text/plain", "x"}},
         422,
         std::string(252, 'n') + ".txt has a name longer than 255 characters"},
        {"a type too long for its column",
         {{"a.txt", "text/" + std::string(116, 'x'), "x"}},
         422,
         "a.txt has a content type longer than 120 characters"},
        {"no files field", {{"photo.jpg", "image/jpeg", jpeg, "photos"}}, 422, ""},
    };
    // Recording starts before the loop and is checked after it, so one assertion covers each
    // refused form as well as the JSON body.
    EventRecorder events(app_->context().realtime);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state is taken afresh for each case, so a trace left behind is reported under the
        // case that caused it.
        const ReportState before = report_state(*app_, kReport);
        const http::Reply answer = upload(c.parts);
        ASSERT_EQ(answer.status, c.status) << answer.body.substr(0, 500);
        // A missing field is refused by request validation, whose detail is a list of errors and
        // not a sentence, so the whole list is compared.
        if (c.detail.empty()) {
            EXPECT_EQ(Json::parse(answer.body)["detail"],
                      Json::parse(R"([{"type":"missing","loc":["body","files"],)"
                                  R"("msg":"Field required","input":null}])"));
        } else {
            EXPECT_EQ(detail_of(answer.body), c.detail);
        }
        EXPECT_EQ(report_state(*app_, kReport), before);
    }
    // A body that is no form at all.
    const http::Reply json =
        app_->call("POST", std::string("/api/v1/reports/") + kReport + "/evidence",
                   app_->token_for("staff", "staff"), R"({"files":[]})",
                   {{"Content-Type", "application/json"}});
    EXPECT_EQ(json.status, 422);
    EXPECT_TRUE(events.events().empty());
}

TEST_P(ReportEvidence, AcceptedFilesAreStoredInOrderWithTheirNamesOnce) {
    EventRecorder events(app_->context().realtime);
    const std::string jpeg = jpeg_picture(4, 4);
    const std::string exact(kTenMiB, 'p');
    // Each file tests one rule: an extension in capitals, a size exactly at the limit, a Windows
    // path of which only the last part is kept, and a part without a type, which is stored as
    // application/octet-stream. The last two also end up with the same name.
    const http::Reply first = upload({{"photo.JPG", "image/jpeg", jpeg},
                                      {"exact.pdf", "application/pdf", exact},
                                      {"C:\\fakepath\\photo.jpg", "image/jpeg", jpeg},
                                      {"photo.jpg", "", "second copy"}});
    ASSERT_EQ(first.status, 201) << first.body;
    const Json rows = Json::parse(first.body);
    ASSERT_EQ(rows.size(), 4u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"photo.JPG", "image/jpeg"},
        {"exact.pdf", "application/pdf"},
        {"photo.jpg", "image/jpeg"},
        {"photo.jpg", "application/octet-stream"},
    };
    // Same order as the rows: the answer has to list the files as they were sent, and each stored
    // file is compared with the content at its own index.
    const std::vector<std::string> contents = {jpeg, exact, jpeg, "second copy"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i]["original_name"], expected[i].first);
        EXPECT_EQ(rows[i]["content_type"], expected[i].second);
        EXPECT_EQ(rows[i]["report_id"], kReport);
        const std::string key = rows[i]["storage_key"];
        // A key is "reports/", the report id, a slash, a part that differs between files, then "_"
        // and the original name. The tests fix only the start and the end, since the middle cannot
        // be predicted.
        EXPECT_TRUE(key.starts_with(std::string("reports/") + kReport + "/")) << key;
        EXPECT_TRUE(key.ends_with("_" + expected[i].first)) << key;
        EXPECT_EQ(read_file(root() / key), contents[i]);
    }
    // Both rows are called photo.jpg. With equal keys the second file would have overwritten the
    // first.
    EXPECT_NE(rows[2]["storage_key"], rows[3]["storage_key"]);
    // Five files give four names: the second photo.jpg is not repeated, while photo.JPG counts as
    // a different name because case matters. New names follow the existing old.txt in upload
    // order.
    EXPECT_EQ(stored_report(*app_, kReport).image_names,
              Json::array({"old.txt", "photo.JPG", "exact.pdf", "photo.jpg"}));
    // One event for the whole upload, not one for each of the four files.
    EXPECT_EQ(events.events(),
              (std::vector<Json>{{{"type", "report.evidence"}, {"entity_id", kReport}}}));

    db::Session session(app_->engine(), db::TransactionMode::Read);
    // Ordering by id puts the entries in the order they were written, so entry i belongs to file
    // i. There is one entry per file, even for the repeated name, and the fixture's old.txt has
    // none.
    const auto audit = session.query<AuditEvent>().order_by(&AuditEvent::id).all();
    ASSERT_EQ(audit.size(), 4u);
    for (std::size_t i = 0; i < audit.size(); ++i) {
        EXPECT_EQ(audit[i].action, "Evidence uploaded");
        EXPECT_EQ(audit[i].field, "evidence");
        EXPECT_EQ(audit[i].new_value, expected[i].first);
        EXPECT_EQ(audit[i].actor, "staff");
    }
}

TEST_P(ReportEvidence, DownloadsAreTypedByExtensionAndNeverRun) {
    const std::string png = png_picture(6, 6);
    // The first file is a PNG declared as HTML, the second has escaped quotes in its name, and the
    // third has a name in UTF-8 in which each accented letter takes two bytes.
    const http::Reply uploaded = upload({{"page.png", "text/html", png},
                                         {"say \\\"hi\\\".txt", "text/plain", "hello"},
                                         {"\xC3\xA9t\xC3\xA9.png", "image/png", png}});
    ASSERT_EQ(uploaded.status, 201) << uploaded.body;
    const Json rows = Json::parse(uploaded.body);
    EXPECT_EQ(rows[0]["content_type"], "text/html");  // kept as declared
    // On the wire the quotes are preceded by backslashes; the form parser has to remove those and
    // keep the quotes.
    EXPECT_EQ(rows[1]["original_name"], "say \"hi\".txt");
    const auto id = [&](int i) { return rows[i]["id"].get<long long>(); };
    const std::string base = std::string("/") + kReport + "/evidence/";

    struct Case {
        std::string path, who;
        std::string content_type, disposition;
        std::string content;
    };
    // The type comes from the extension, so page.png goes out as image/png although it was
    // declared as text/html. Each disposition carries the name twice. The plain form puts one "_"
    // for a quote or an accented letter, giving "_t_.png", and the extended form percent-encodes
    // the UTF-8 bytes, so each accented letter becomes %C3%A9. Both inline=true and inline=1
    // switch from attachment to inline.
    const std::vector<Case> cases = {
        {base + std::to_string(id(0)), "client", "image/png",
         "attachment; filename=\"page.png\"; filename*=UTF-8''page.png", png},
        {base + std::to_string(id(0)) + "?inline=true", "staff", "image/png",
         "inline; filename=\"page.png\"; filename*=UTF-8''page.png", png},
        {base + std::to_string(id(1)), "manager", "text/plain; charset=utf-8",
         "attachment; filename=\"say _hi_.txt\"; filename*=UTF-8''say%20%22hi%22.txt", "hello"},
        {base + std::to_string(id(2)) + "?inline=1", "manager", "image/png",
         "inline; filename=\"_t_.png\"; filename*=UTF-8''%C3%A9t%C3%A9.png", png},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const http::Reply answer = call("GET", c.path, c.who);
        ASSERT_EQ(answer.status, 200) << answer.body;
        EXPECT_EQ(answer.content_type, c.content_type);
        // The complete header list is compared, so a missing header fails the test and so does an
        // extra one.
        EXPECT_EQ(answer.headers, (http::HeaderList{{"Content-Disposition", c.disposition},
                                                    {"X-Content-Type-Options", "nosniff"},
                                                    {"Content-Security-Policy", "sandbox"}}));
        // In process the answer names a file to send instead of carrying its bytes. The assertion
        // has to stop the test here because the next line dereferences the value.
        ASSERT_TRUE(answer.file);
        EXPECT_EQ(read_file(*answer.file), c.content);
    }

    // Rows the store cannot serve.
    const ReportPhoto other = add_evidence(*app_, kOtherReport, "other.txt", "theirs");
    // With empty content the helper leaves a row without a file, which is what the "unavailable"
    // answer below depends on.
    const ReportPhoto lost = add_evidence(*app_, kReport, "lost.jpg", "");
    const ReportPhoto scan = add_evidence(*app_, kReport, "scan.tiff", "II*");
    ReportPhoto outside = add_evidence(*app_, kReport, "passwd.txt", "");
    {
        db::Session session(app_->engine());
        // From the storage root, "reports/.." leads back to the root and the second ".." to its
        // parent, so the key points outside the store. The row is added normally first and its key
        // changed afterwards.
        outside.storage_key = "reports/../../outside.txt";
        session.update(outside);
        session.commit();
    }
    struct Refusal {
        std::string path;
        long status;
        std::string detail;
    };
    // A file of another report gets the same answer as an id that does not exist, so the reply
    // does not tell the two apart. The key outside the store is answered with "invalid" and not
    // "unavailable", though the test puts no file there: the path is judged before the file is
    // looked for. An empty detail stands for a refusal by request validation.
    const std::vector<Refusal> refusals = {
        {base + std::to_string(other.id), 404, "Evidence file not found"},
        {base + "999999", 404, "Evidence file not found"},
        {base + std::to_string(lost.id), 404, "Evidence file is unavailable"},
        {base + std::to_string(outside.id), 404, "Evidence storage path is invalid"},
        {"/RPT-20990101-00000000/evidence/" + std::to_string(id(0)), 404, "Report not found"},
        {base + "first", 422, ""},
        {base + std::to_string(id(0)) + "?inline=maybe", 422, ""},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.path);
        const http::Reply answer = call("GET", r.path);
        EXPECT_EQ(answer.status, r.status) << answer.body;
        EXPECT_EQ(detail_of(answer.body), r.detail);
    }
    // A type outside the allowed list goes out as plain bytes.
    EXPECT_EQ(call("GET", base + std::to_string(scan.id)).content_type, "application/octet-stream");

    // The row without a file stays listed, and may be removed.
    const Json detail = Json::parse(call("GET", std::string("/") + kReport).body);
    // Seven rows: old.txt from the fixture, the three uploads, and lost.jpg, scan.tiff and
    // passwd.txt. The row with the bad key is listed too, while other.txt belongs to the other
    // report.
    EXPECT_EQ(detail["evidence"].size(), 7u);
    EXPECT_EQ(call("DELETE", base + std::to_string(lost.id)).status, 204);
}

TEST_P(ReportEvidence, RemovalKeepsEachRemainingNameOnce) {
    const http::Reply uploaded = upload({{"photo.jpg", "image/jpeg", "one"},
                                         {"a.txt", "text/plain", "a"},
                                         {"photo.jpg", "image/jpeg", "two"}});
    ASSERT_EQ(uploaded.status, 201);
    const Json rows = Json::parse(uploaded.body);
    // Created after the upload, so that only the event of the removal is recorded.
    EventRecorder events(app_->context().realtime);
    const std::string base = std::string("/") + kReport + "/evidence/";

    const http::Reply removed =
        call("DELETE", base + std::to_string(rows[0]["id"].get<long long>()));
    ASSERT_EQ(removed.status, 204) << removed.body;
    EXPECT_EQ(removed.body, "");
    EXPECT_FALSE(std::filesystem::exists(root() / rows[0]["storage_key"].get<std::string>()));
    // The two files share a name, so this shows that the removal went by the row's key and left
    // the namesake alone.
    EXPECT_EQ(read_file(root() / rows[2]["storage_key"].get<std::string>()), "two");
    // The name stays because another row still carries it, but it moves: the first photo.jpg stood
    // before a.txt, and the one that remains was uploaded after it.
    EXPECT_EQ(stored_report(*app_, kReport).image_names,
              Json::array({"old.txt", "a.txt", "photo.jpg"}));
    EXPECT_EQ(events.events(),
              (std::vector<Json>{{{"type", "report.evidence"}, {"entity_id", kReport}}}));
    {
        db::Session session(app_->engine(), db::TransactionMode::Read);
        const auto last =
            session.query<AuditEvent>().order_by(&AuditEvent::id, db::Order::Desc).first();
        EXPECT_EQ(last->action, "Evidence removed");
        EXPECT_EQ(last->field, "evidence");
        EXPECT_EQ(last->old_value, "photo.jpg");
        EXPECT_EQ(last->actor, "supervisor");
    }

    // Evidence of this report through another report's path is not found there.
    const ReportState before = report_state(*app_, kReport);
    const http::Reply elsewhere =
        call("DELETE", std::string("/") + kOtherReport + "/evidence/" +
                           std::to_string(rows[1]["id"].get<long long>()));
    EXPECT_EQ(elsewhere.status, 404);
    EXPECT_EQ(detail_of(elsewhere.body), "Evidence file not found");
    EXPECT_EQ(report_state(*app_, kReport), before);

    // Removing every row leaves no names.
    db::Session session(app_->engine(), db::TransactionMode::Read);
    const auto remaining = session.query<ReportPhoto>()
                               .where(db::eq(&ReportPhoto::report_id, std::string(kReport)))
                               .all();
    // The rows are already copied into the vector, so the read transaction can end here. The
    // deletes that follow then run with no reader of this test still open.
    session.rollback();
    for (const ReportPhoto& row : remaining)
        ASSERT_EQ(call("DELETE", base + std::to_string(row.id), "manager").status, 204);
    EXPECT_EQ(stored_report(*app_, kReport).image_names, Json::array());
    // The whole store is empty, not just this report's directory, because the other report was
    // never given any evidence in this test.
    EXPECT_TRUE(files_below(root()).empty());
}

// Two requests held at the report's row lock, then let go together: each applies its
// change to what the other committed.
TEST_P(ReportEvidence, ChangesAtTheSameTimeKeepBothResults) {
    if (GetParam() != Backend::Postgresql) GTEST_SKIP() << "SQLite runs one writer at a time";
    // Locks the report's row, starts both requests, and commits only once both are waiting, which
    // makes the overlap certain instead of a matter of timing. It returns nothing because
    // ASSERT_TRUE can only be used in a function without a result.
    const auto race = [&](const std::function<http::Reply(int)>& request) {
        db::Session holder(app_->engine());
        ASSERT_TRUE(holder.query<Report>()
                        .where(db::eq(&Report::report_id, std::string(kReport)))
                        .for_update()
                        .first());
        // The async policy matters: a deferred task would not start until get(), which comes after
        // the lock has been released, and the two requests would never overlap.
        auto first = std::async(std::launch::async, request, 1);
        auto second = std::async(std::launch::async, request, 2);
        // This is an expectation and not an assertion so that the commit below still runs when it
        // fails. Leaving early would destroy the futures before the holder, and their destructors
        // would wait for requests that are themselves waiting for the holder's lock.
        EXPECT_TRUE(wait_for_blocked_session(app_->engine(), 10s, 2));
        holder.commit();
        EXPECT_EQ(first.get().status, 201);
        EXPECT_EQ(second.get().status, 201);
    };
    race([&](int n) { return upload({{"cam" + std::to_string(n) + ".jpg", "image/jpeg", "x"}}); });
    Json names = stored_report(*app_, kReport).image_names;
    // Either upload may get the lock first, so the names are sorted before they are compared. If
    // the second had worked from what it read before the wait, the first one's name would be
    // missing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, Json::array({"cam1.jpg", "cam2.jpg", "old.txt"}));

    race([&](int n) {
        return app_->call("POST", std::string("/api/v1/reports/") + kReport + "/follow-ups",
                          app_->token_for("staff", "staff"),
                          Json{{"action_taken", "Round " + std::to_string(n)}}.dump());
    });
    // Follow-ups add to one text column, where a stale read would drop a whole round. Only the
    // presence of both is checked, since their order depends on which request got the lock first.
    const std::string actions = stored_report(*app_, kReport).actions_taken;
    EXPECT_NE(actions.find("Round 1"), std::string::npos) << actions;
    EXPECT_NE(actions.find("Round 2"), std::string::npos) << actions;
}

// The files are on the disk before the report is locked for their rows: a refusal then
// (the uploader no longer in scope) removes them again.
TEST_P(ReportEvidence, AnUploadRefusedAfterItsFilesWereWrittenLeavesNoFile) {
    if (GetParam() != Backend::Postgresql) GTEST_SKIP() << "SQLite runs one writer at a time";
    const ReportState before = report_state(*app_, kReport);
    // Holds the row so that the upload stops at the lock. Until the commit below, other sessions
    // still see staff as the submitter, so the upload gets as far as writing its files.
    db::Session holder(app_->engine());
    Report report = holder.query<Report>()
                        .where(db::eq(&Report::report_id, std::string(kReport)))
                        .for_update()
                        .first()
                        .value();
    auto uploading = std::async(std::launch::async, [&] {
        return upload({{"a.jpg", "image/jpeg", "one"}, {"b.jpg", "image/jpeg", "two"}});
    });
    ASSERT_TRUE(wait_for_blocked_session(app_->engine()));
    // Proves that the test has reached the intended moment: both files are on the disk while the
    // request still waits. Without this check, a refusal before any write would pass as well.
    EXPECT_EQ(files_below(root()).size(), before.files.size() + 2);
    // Giving the report to another submitter takes staff out of scope. The upload sees this only
    // after it gets the lock, so the refusal shows that scope is checked again on the locked row.
    report.submitted_by = "dispatcher";
    holder.update(report);
    holder.commit();
    const http::Reply answer = uploading.get();
    EXPECT_EQ(answer.status, 403);
    EXPECT_EQ(detail_of(answer.body), "Report outside officer scope");
    const ReportState after = report_state(*app_, kReport);
    // The two extra files are gone again, and the refused upload has added no rows, audit entries
    // or names.
    EXPECT_EQ(after.files, before.files);
    EXPECT_EQ(after.photos, before.photos);
    EXPECT_EQ(after.audit, before.audit);
    EXPECT_EQ(after.image_names, before.image_names);
}

TESKAR_ON_BOTH_BACKENDS(Backends, ReportEvidence);

// The real service: a form sent over the wire, the event on the operations socket, the
// file streamed back with its headers, and its removal.
TEST(ReportEvidenceService, AnUploadIsServedBackAndRemoved) {
    SeededService service;
    const std::string token = service.sign_in("supervisor");
    const HttpResponse created = service.call(
        "POST", "/reports", token, R"({"site":"North Gate","comments":"Gate left open"})");
    ASSERT_EQ(created.status, 201) << created.body;
    const std::string id = Json::parse(created.body)["report_id"];

    WsLoop loop;
    // Connected before the upload, so that its event cannot be missed. The greeting is read first,
    // otherwise the next read would return it in place of the event.
    WsClient socket(loop, service.port(), "/api/v1/ws/operations?token=" + token);
    ASSERT_TRUE(socket.next_text(5s));  // the greeting

    const std::string png = png_picture(16, 16);
    const FormBody form =
        form_body({{"gate.png", "image/png", png}, {"notes.txt", "text/plain", "n"}});
    // Built by hand because the form needs its own Content-Type, which carries the boundary
    // between the parts. The code relies on form_body putting that header first in its list.
    HttpRequest request{
        "POST",
        "http://127.0.0.1:" + std::to_string(service.port()) + "/api/v1/reports/" + id +
            "/evidence",
        {"Authorization: Bearer " + token, "Content-Type: " + form.headers.at(0).second},
        form.body};
    const HttpResponse uploaded = send_request(request);
    ASSERT_EQ(uploaded.status, 201) << uploaded.body;
    const Json rows = Json::parse(uploaded.body);
    ASSERT_EQ(rows.size(), 2u);
    // The message is compared as text with the dumped JSON, so the order of keys and the spacing
    // count too. Two files were sent, but one event is expected.
    EXPECT_EQ(socket.next_text(5s), Json({{"type", "report.evidence"}, {"entity_id", id}}).dump());

    const std::string evidence =
        "/reports/" + id + "/evidence/" + std::to_string(rows[0]["id"].get<long long>());
    const HttpResponse file = service.call("GET", evidence + "?inline=true", token);
    ASSERT_EQ(file.status, 200) << file.body;
    // Here the bytes themselves come back over HTTP, whereas the in-process tests read them from
    // the file the answer names.
    EXPECT_EQ(file.body, png);
    EXPECT_EQ(file.header("content-type"), "image/png");
    EXPECT_EQ(file.header("content-disposition"),
              "inline; filename=\"gate.png\"; filename*=UTF-8''gate.png");
    EXPECT_EQ(file.header("x-content-type-options"), "nosniff");
    EXPECT_EQ(file.header("content-security-policy"), "sandbox");

    EXPECT_EQ(service.call("DELETE", evidence, token).status, 204);
    // The upload's event has already been read, so this one can only come from the removal.
    EXPECT_EQ(socket.next_text(5s), Json({{"type", "report.evidence"}, {"entity_id", id}}).dump());
    EXPECT_EQ(service.call("GET", evidence, token).status, 404);
    const Json detail = Json::parse(service.call("GET", "/reports/" + id, token).body);
    // The other file of the same upload keeps its name when gate.png is removed.
    EXPECT_EQ(detail["report"]["image_names"], Json::array({"notes.txt"}));
}

}  // namespace
}  // namespace teskar::test
