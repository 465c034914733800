// PDF and Word documents against the service's HTTP server on a loopback port, on SQLite
// and PostgreSQL. While every document thread is taken and as many builds wait as the
// pool allows, an export is refused at once with 503 and Retry-After and changes
// nothing; exports within the bound wait and complete; the closed-report and end-of-shift
// e-mails are never refused: they wait for a thread and still carry their PDFs (the
// closure's answer does not wait for its e-mail).
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <map>
#include <mutex>

#include "app/bounded_pool.hpp"
#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/models/report.hpp"
#include "app/models/settings_tables.hpp"
#include "support/backend_fixtures.hpp"
#include "support/document_reader.hpp"
#include "support/eventually.hpp"
#include "support/http_client.hpp"
#include "support/in_process_server.hpp"
#include "support/report_fixture.hpp"
#include "support/smtp_server.hpp"
#include "support/test_pictures.hpp"

namespace teskar::test {
namespace {

using namespace std::chrono_literals;
using namespace api;

constexpr const char* kReport = "RPT-20260302-0000D0C5";
constexpr const char* kBusy =
    R"({"detail":"The service is busy building other documents. Try again shortly."})";
// Far beyond what any step here takes, even on a loaded machine.
constexpr auto kDeadline = 60s;

// Jobs that hold document threads and queue places until the test opens the gate.
class Gate {
  public:
    std::function<void()> blocker() {
        return [this] {
            std::unique_lock lock(mutex_);
            ++started_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return open_; });
        };
    }
    bool started(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kDeadline, [&] { return started_ >= count; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t started_ = 0;
    bool open_ = false;
};

bool eventually(const std::function<bool()>& done) { return test::eventually(done, kDeadline); }

class DocumentPool : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        TESKAR_REQUIRE_BACKEND(GetParam());
        app_.emplace(GetParam());
        app_->seed();
        add_report(*app_, kReport, "staff", "Resolved");
        add_evidence(*app_, kReport, "gate.jpg", jpeg_picture(1600, 1200), "image/jpeg");
        db::Session session(app_->engine());
        EmailSettings mail = *session.get<EmailSettings>(1);
        mail.enabled = true;
        mail.smtp_host = "127.0.0.1";
        mail.smtp_port = mail_.port();
        mail.security = "None";
        mail.sender_email = "ops@teskar.example";
        mail.report_recipients = Json::array({"lead@x.org"});
        mail.eos_recipients = Json::array({"desk@x.org"});
        mail.send_eos_on_submit = false;
        session.update(mail);
        session.commit();
        server_.emplace(app_->application().routes(), app_->context());
        const HttpResponse submitted =
            call("POST", "/end-of-shift", "supervisor",
                 {{"shift_start", "2026-03-02T08:00:00Z"}, {"shift_end", "2026-03-02T16:00:00Z"}});
        ASSERT_EQ(submitted.status, 201) << submitted.body;
        shift_report_ = Json::parse(submitted.body)["shift_report_id"];
    }
    void TearDown() override {
        gate_.open();
        server_.reset();
    }

    HttpResponse call(const std::string& method, const std::string& path, const std::string& user,
                      const Json& body = nullptr) const {
        HttpRequest request{
            .method = method,
            .url = "http://127.0.0.1:" + std::to_string(server_->port()) + "/api/v1" + path,
            .headers = {"Authorization: Bearer " + app_->token_for(user, user),
                        "Content-Type: application/json"},
            .body = body.is_null() ? "" : body.dump()};
        return send_request(request);
    }
    std::future<HttpResponse> call_async(std::string method, std::string path, std::string user,
                                         Json body = nullptr) const {
        return std::async(std::launch::async, [=, this] { return call(method, path, user, body); });
    }

    BoundedPool& pool() const { return app_->context().documents; }
    // Every document thread taken; the queue full but `room` places.
    void occupy(std::size_t room) {
        for (std::size_t i = 0; i < pool().threads(); ++i)
            ASSERT_TRUE(pool().try_post(gate_.blocker()));
        ASSERT_TRUE(gate_.started(pool().threads()));
        ASSERT_GE(pool().max_waiting(), room);
        for (std::size_t i = room; i < pool().max_waiting(); ++i)
            ASSERT_TRUE(pool().try_post(gate_.blocker()));
    }
    bool waiting(std::size_t count) const {
        return eventually([&] { return pool().waiting() == count; });
    }
    std::string stored_status() { return stored_report(*app_, kReport).status; }

    TestSmtpServer mail_{SmtpMode::Plain};
    Gate gate_;  // outlives the pool, which runs what still waits when it goes
    std::optional<TestApp> app_;
    std::optional<InProcessServer> server_;
    std::string shift_report_;
};

TEST_P(DocumentPool, AFullPoolRefusesExportsAtOnceAndChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(occupy(0));
    const ReportState before = report_state(*app_, kReport);
    struct Case {
        std::string path;
        std::string user;
        long status;
    };
    const std::vector<Case> cases = {
        {std::string("/reports/") + kReport + "/export/pdf", "client", 503},
        {std::string("/reports/") + kReport + "/export/word", "staff", 503},
        {"/end-of-shift/" + shift_report_ + "/export/pdf", "manager", 503},
        {"/end-of-shift/" + shift_report_ + "/export/pdf", "dispatcher", 403},
        // Refused for its own reasons before anything is drawn.
        {"/reports/RPT-20990101-FFFFFFFF/export/pdf", "manager", 404},
        {std::string("/reports/") + kReport + "/export/xlsx", "manager", 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const HttpResponse answer = call("GET", c.path, c.user);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        if (c.status != 503) continue;
        EXPECT_EQ(answer.header("retry-after"), "1");
        EXPECT_EQ(answer.body, kBusy);
    }
    EXPECT_EQ(report_state(*app_, kReport), before);
    EXPECT_EQ(pool().waiting(), pool().max_waiting()) << "a refused export took a place";

    gate_.open();
    // The blockers leave the queue on their own time; an export asked before that is
    // still refused.
    ASSERT_TRUE(waiting(0));
    const HttpResponse later =
        call("GET", std::string("/reports/") + kReport + "/export/pdf", "client");
    EXPECT_EQ(later.status, 200);
    EXPECT_TRUE(later.body.starts_with("%PDF-"));
}

TEST_P(DocumentPool, ExportsWithinTheBoundAndEmailsWaitForAThreadAndComplete) {
    ASSERT_NO_FATAL_FAILURE(occupy(2));
    auto report_pdf =
        call_async("GET", std::string("/reports/") + kReport + "/export/pdf", "client");
    auto shift_pdf = call_async("GET", "/end-of-shift/" + shift_report_ + "/export/pdf", "manager");
    ASSERT_TRUE(waiting(pool().max_waiting()));
    EXPECT_EQ(call("GET", std::string("/reports/") + kReport + "/export/docx", "staff").status,
              503);

    // Beyond the bound: the e-mails' PDFs queue all the same, after the change committed.
    // The closure is answered meanwhile; the end-of-shift e-mail answers with its outcome.
    const HttpResponse closing =
        call("PATCH", std::string("/reports/") + kReport, "supervisor", {{"status", "Closed"}});
    EXPECT_EQ(closing.status, 200) << closing.body;
    auto shift_mail = call_async("POST", "/end-of-shift/" + shift_report_ + "/email", "manager");
    ASSERT_TRUE(waiting(pool().max_waiting() + 2));
    EXPECT_EQ(stored_status(), "Closed");
    for (auto* pending : {&report_pdf, &shift_pdf, &shift_mail})
        EXPECT_EQ(pending->wait_for(0s), std::future_status::timeout);
    EXPECT_TRUE(mail_.messages().empty());

    gate_.open();
    for (auto* download : {&report_pdf, &shift_pdf}) {
        const HttpResponse answer = download->get();
        EXPECT_EQ(answer.status, 200) << answer.body;
        EXPECT_TRUE(answer.body.starts_with("%PDF-"));
    }
    EXPECT_EQ(shift_mail.get().status, 200);

    const auto closure_records = [&] {
        db::Session session(app_->engine(), db::TransactionMode::Read);
        return session.query<EmailDelivery>().all();
    };
    ASSERT_TRUE(eventually([&] {
        const auto records = closure_records();
        return records.size() == 1 && records[0].status != "Pending";
    }));
    const auto closure = closure_records();
    EXPECT_EQ(closure[0].status, "Sent") << closure[0].error;
    std::map<std::string, std::string> attachments;  // file name → its PDF text
    for (const ReceivedMail& mail : mail_.messages()) {
        const Json& part = mail.parsed["parts"][1];
        attachments[part["filename"]] = PdfFile(base64_decode(part["payload"])).text();
    }
    ASSERT_EQ(attachments.size(), 2u);
    EXPECT_NE(attachments[std::string(kReport) + ".pdf"].find(std::string("Operational Report ") +
                                                              kReport),
              std::string::npos);
    EXPECT_NE(attachments[shift_report_ + ".pdf"].find("TESKAR End-of-Shift Summary"),
              std::string::npos);
}

TESKAR_ON_BOTH_BACKENDS(Backends, DocumentPool);

}  // namespace
}  // namespace teskar::test
