// GPS ingest of the real teskar-api on SQLite: 50 officers send PUT /gps/me on
// keep-alive connections for 10 s, once with 10 and once with 100 WebSocket listeners.
// Prints fixes/s, p50/p99, the "gps.updated" events each listener received against the
// fixes answered, and GET /auth/me's rate on the same 50 connections in the same run
// (alone, as the baseline). Targets: >= 8,000 fixes/s with 10 listeners and >= 3,000
// with 100, every listener receiving every event.
// Listener side besides: the service's resident memory with 1,000 idle listeners against
// none (target: under 30 MiB more), and 1,000 listeners beside 100 sockets that never
// read while the officers send 98 and then 490 fixes/s between them (target: no reading
// listener closed, every one receiving every event).
//
//   gps_ingest_bench [seconds per phase, default 10]
#include <curl/curl.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/db/engine.hpp"
#include "app/db/session.hpp"
#include "app/json.hpp"
#include "app/models/user.hpp"
#include "app/security/tokens.hpp"
#include "support/service_process.hpp"
#include "support/temp_dir.hpp"
#include "support/ws_client.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace api = teskar::api;
namespace test = teskar::test;

// Sets both the number of user rows that add_officers writes and the number of sending threads, so
// each thread i has its own user, officer0 to officer49.
constexpr int kOfficers = 50;
// Clients go to the loops round robin: 1,000 listeners make 250 on each loop, and 100 stalled
// sockets add 25 more to each.
constexpr int kListenerLoops = 4;
constexpr int kCrowd = 1000;
constexpr int kNeverReading = 100;
// Handed to the service as JWT_SECRET and used by token_for in this process. The two must be the
// same string, or the service would refuse the tokens signed here.
constexpr const char* kSigningKey = "gps-ingest-bench-signing-key-0123456789abcdef";

// Lifts the soft limit to the hard one, which needs no privilege. crowd opens 1,100 sockets
// besides the 50 sending connections, more than a common soft limit of 1,024. Child processes
// inherit the limit, so main calls this before it starts the service.
void raise_open_file_limit() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

// Signs the token in this process instead of logging in, so no password hashing enters the
// measurements.
std::string token_for(const std::string& username, const std::string& role) {
    return api::AccessTokens(kSigningKey, 480).create(username, role, api::utc_now());
}

// Without a write function libcurl prints each body to standard output. Returning the full byte
// count tells it that everything was taken; any other count aborts the transfer.
std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// One keep-alive connection sending the same request again and again.
class Connection {
  public:
    // Reusing one easy handle is what keeps the connection open between calls to send(), so all
    // options are set once here. The handle serves one thread at a time.
    Connection(const std::string& url, const std::string& token, const char* method,
               std::string body)
        : handle_(curl_easy_init()), body_(std::move(body)) {
        // curl_slist_append copies the string, so the temporary may go, but libcurl keeps only a
        // pointer to the list itself, which has to live as long as the handle is used.
        headers_ = curl_slist_append(headers_, ("Authorization: Bearer " + token).c_str());
        headers_ = curl_slist_append(headers_, "Content-Type: application/json");
        curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(handle_, CURLOPT_CUSTOMREQUEST, method);
        curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, discard);
        // Many threads run transfers at once, and libcurl's signal-based timeouts are not suited
        // to threaded programs.
        curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
        // libcurl doesn't copy this data, so it must point into body_, which lives as long as the
        // object. The option also turns the request into a POST, while CURLOPT_CUSTOMREQUEST still
        // decides the method name sent. An empty body skips it and leaves a plain GET.
        if (!body_.empty()) curl_easy_setopt(handle_, CURLOPT_POSTFIELDS, body_.c_str());
    }
    ~Connection() {
        curl_slist_free_all(headers_);
        curl_easy_cleanup(handle_);
    }
    // A copy would free the same handle and header list twice, and its handle would point at the
    // other object's body.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The status, 0 when nothing answered.
    long send() {
        // Stays 0 on a transport error, which load() then counts as failed like any status other
        // than 200.
        long status = 0;
        if (curl_easy_perform(handle_) == CURLE_OK)
            curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }

  private:
    CURL* handle_;
    curl_slist* headers_ = nullptr;
    std::string body_;
};

// Used both for one thread's share and for the merged total. Only the total has its seconds set,
// so rate() is meaningful on that one alone.
struct Run {
    long answered = 0;  // 200s
    long failed = 0;
    double seconds = 0;
    std::vector<double> latencies_ms;

    double rate() const { return static_cast<double>(answered) / seconds; }
    // Takes q from 0 to 1 and sorts a copy on each call, leaving the samples in order of arrival.
    // The index is cut down, not interpolated: with 200 samples, 0.99 * 199 = 197.01 picks index
    // 197. Failed requests are among the samples too.
    double percentile(double q) const {
        if (latencies_ms.empty()) return 0;
        std::vector<double> sorted = latencies_ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1))];
    }
};

// `clients` threads, each on its own connection made by `connect(i)`, for `duration`;
// `rate` > 0 paces them to that many requests per second between them.
template <class Connect>
Run load(int clients, std::chrono::duration<double> duration, Connect connect, double rate = 0) {
    // Sized before any thread starts, so that no element moves and each thread writes to its own
    // without a lock. The results are read only after the joins.
    std::vector<Run> parts(static_cast<std::size_t>(clients));
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    const auto started = Clock::now();
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            // Built inside the thread, so `connect` runs on several threads at once and must not
            // change shared state. The time for making the token and handle falls within the
            // measured duration.
            std::unique_ptr<Connection> connection = connect(i);
            Run& part = parts[static_cast<std::size_t>(i)];
            // The gap between two requests of one client: 50 clients at 98 per second give about
            // 0.51 s, at 490 about 0.10 s. Rate 0 means unpaced and must not reach the division.
            const auto period = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(rate > 0 ? clients / rate : 0));
            // Staggers the first sends evenly over one period, so that the clients don't all fire
            // together. At 98 per second, client 25 of 50 starts about 0.26 s in.
            auto next = started + period * i / clients;
            while (!stop) {
                if (rate > 0) {
                    std::this_thread::sleep_until(next);
                    // Advances from the planned time, not from now, so after a slow answer the
                    // client sends at once until it has caught up with the asked rate.
                    next += period;
                    // The sleep can last past the end of the run; this second look keeps a late
                    // request from being sent.
                    if (stop) break;
                }
                // Taken at the real send, not at the planned time, so a paced client's lag behind
                // its schedule is not part of the latency.
                const auto sent = Clock::now();
                const long status = connection->send();
                part.latencies_ms.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                (status == 200 ? part.answered : part.failed) += 1;
            }
        });
    std::this_thread::sleep_for(duration);
    stop = true;
    for (auto& thread : threads) thread.join();
    Run total;
    // Read after the joins, because requests in flight at the stop still finish and are counted.
    // The rate thus divides by the time in which all of them were answered.
    total.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    for (const Run& part : parts) {
        total.answered += part.answered;
        total.failed += part.failed;
        total.latencies_ms.insert(total.latencies_ms.end(), part.latencies_ms.begin(),
                                  part.latencies_ms.end());
    }
    return total;
}

// Writes straight into the service's database file and creates no tables itself, so main calls it
// only once the service is healthy.
void add_officers(const std::filesystem::path& database) {
    api::db::Engine engine("sqlite:///" + database.string());
    api::db::Session session(engine);
    for (int i = 0; i < kOfficers; ++i) {
        api::User user;
        user.username = "officer" + std::to_string(i);
        user.password_hash = "not used";
        user.role = "staff";
        session.add(user);
    }
    session.commit();
}

// Members are destroyed in reverse order: the clients go first, then the counters their handlers
// write to, then the loops they run on. Keep this order when adding members.
struct Listeners {
    std::vector<std::unique_ptr<test::WsLoop>> loops;
    // An atomic can't be moved, and each handler holds a reference to its counter, so each one
    // sits in its own allocation and keeps its address while the vector grows.
    std::vector<std::unique_ptr<std::atomic<long>>> events;
    std::vector<std::unique_ptr<test::WsClient>> clients;
    std::vector<std::unique_ptr<test::WsClient>> never_reading;

    // `count` reading listeners, and `stalled` sockets that never read.
    Listeners(int port, int count, int stalled = 0) {
        for (int i = 0; i < kListenerLoops; ++i) loops.push_back(std::make_unique<test::WsLoop>());
        const std::string target =
            "/api/v1/ws/operations?token=" + token_for("dispatcher", "dispatcher");
        for (int i = 0; i < count; ++i) {
            // This reference names the unique_ptr inside the vector and dangles once a later
            // emplace_back reallocates. The handler therefore captures the atomic behind it.
            auto& counter = events.emplace_back(std::make_unique<std::atomic<long>>(0));
            clients.push_back(std::make_unique<test::WsClient>(
                *loops[static_cast<std::size_t>(i % kListenerLoops)], port, target,
                [&counter = *counter](const std::string& text) {
                    // A text search costs less than parsing in the loop thread, and it leaves the
                    // greeting out of the count.
                    if (text.find("\"gps.updated\"") != std::string::npos) ++counter;
                },
                true, false));
        }
        for (int i = 0; i < stalled; ++i)
            never_reading.push_back(std::make_unique<test::WsClient>(
                *loops[static_cast<std::size_t>(i % kListenerLoops)], port, target,
                test::WsClient::TextHandler{}, false, false));
    }
    // Until every reading listener has its greeting (texts_received counts it).
    bool wait_for_greetings(std::chrono::seconds timeout) {
        // One deadline shared by all the clients, not one for each. The sockets that never read
        // are not waited for.
        const auto deadline = Clock::now() + timeout;
        for (const auto& client : clients)
            while (client->texts_received() == 0)
                if (Clock::now() > deadline)
                    return false;
                else
                    std::this_thread::sleep_for(5ms);
        return true;
    }
    int reading_closed() const {
        int closed = 0;
        for (const auto& client : clients)
            if (client->wait_for_close(std::chrono::milliseconds(0))) ++closed;
        return closed;
    }
    // Waits until every listener has `expected` events or none gains for a second.
    std::pair<long, long> settle(long expected) {
        // No sum of counters can be -1, so the first pass can't be mistaken for a standstill.
        long last_total = -1;
        while (true) {
            // Starts at `expected`, so the least is capped there and surplus events show only in
            // the most: counters of 980 and 981 with 980 expected give {980, 981}. Callers have to
            // compare both ends.
            long least = expected, total = 0;
            for (const auto& counter : events) {
                least = std::min(least, counter->load());
                total += counter->load();
            }
            if (least >= expected || total == last_total) {
                long most = 0;
                for (const auto& counter : events) most = std::max(most, counter->load());
                return {least, most};
            }
            last_total = total;
            std::this_thread::sleep_for(1s);
        }
    }
};

Run send_fixes(int port, double seconds, double rate = 0) {
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/api/v1/gps/me";
    return load(
        kOfficers, std::chrono::duration<double>(seconds),
        [&](int i) {
            // Must match the names from add_officers. The latitude differs by officer, 40.70 for
            // officer0 and 40.71 for officer10.
            const std::string name = "officer" + std::to_string(i);
            api::Json fix{{"latitude", 40.7 + i * 1e-3},
                          {"longitude", -74.0},
                          {"accuracy_meters", 5.0},
                          {"heading_degrees", 90.0}};
            return std::make_unique<Connection>(url, token_for(name, "staff"), "PUT", fix.dump());
        },
        rate);
}

// VmRSS of a process, in KiB.
long resident_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    // The line reads "VmRSS:", blanks, a number and "kB". Skipping six characters leaves the
    // number, as atol passes over leading blanks and stops at the unit. The result is -1 when the
    // file or the line is absent.
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
    return -1;
}

void idle_listeners(int port, pid_t service) {
    std::this_thread::sleep_for(1s);
    const long before = resident_kib(service);
    // Has to stay in scope until the second reading, since leaving it destroys the clients.
    Listeners listeners(port, kCrowd);
    const bool greeted = listeners.wait_for_greetings(60s);
    std::this_thread::sleep_for(2s);
    const long after = resident_kib(service);
    const double added_mib = static_cast<double>(after - before) / 1024.0;
    std::printf("%d idle listeners: resident %.1f -> %.1f MiB (+%.1f MiB)%s; target < 30 MiB: %s\n",
                kCrowd, before / 1024.0, after / 1024.0, added_mib,
                greeted ? "" : " (NOT ALL GREETED)", greeted && added_mib < 30 ? "ok" : "MISSED");
}

// The reading listeners keep their sockets and every event while others never read.
void crowd(int port, double seconds, double rate) {
    Listeners listeners(port, kCrowd, kNeverReading);
    if (!listeners.wait_for_greetings(60s)) std::printf("  (not every listener was greeted)\n");
    const Run run = send_fixes(port, seconds, rate);
    // Only fixes answered with 200 are expected as events; failed ones are left out.
    const auto [least, most] = listeners.settle(run.answered);
    // Must be asked while `listeners` is alive and before its own teardown closes the sockets.
    const int closed = listeners.reading_closed();
    const bool every_event = least == run.answered && most == run.answered;
    std::printf(
        "%d listeners + %d never reading, %.0f fixes/s asked: %.0f fixes/s  p99 %7.2f ms; "
        "events per listener %ld..%ld of %ld; reading listeners closed %d: %s\n",
        kCrowd, kNeverReading, rate, run.rate(), run.percentile(0.99), least, most, run.answered,
        closed, closed == 0 && every_event ? "ok" : "MISSED");
}

void ingest(int port, int listener_count, double seconds, double baseline, double target) {
    Listeners listeners(port, listener_count);
    listeners.wait_for_greetings(30s);
    const Run run = send_fixes(port, seconds);
    const auto [least, most] = listeners.settle(run.answered);
    const bool every_event = least == run.answered && most == run.answered;
    std::printf(
        "%3d listeners: %8.0f fixes/s (%.2f of /auth/me)  p50 %6.2f ms  p99 %7.2f ms  "
        "failed %ld\n",
        listener_count, run.rate(), run.rate() / baseline, run.percentile(0.5),
        run.percentile(0.99), run.failed);
    // The frame rate is worked out from the fixes answered, not from events counted: 80,000 fixes
    // in 10 s with 10 listeners give 80,000 frames/s.
    std::printf(
        "               events per listener %ld..%ld of %ld fixes answered (%s); "
        "%.0f frames/s\n",
        least, most, run.answered, every_event ? "all" : "MISSING",
        static_cast<double>(run.answered) * listener_count / run.seconds);
    std::printf("               target >= %.0f fixes/s, every event: %s\n", target,
                run.rate() >= target && every_event ? "ok" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    raise_open_file_limit();
    // Sets up libcurl's global state while no load thread exists yet, as it isn't thread-safe in
    // every libcurl build.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Declared before the service so that it is destroyed after it, and the data directory
    // outlasts the process using it.
    test::TempDir temp;
    test::ServiceProcess service({temp / "data", 0, {{"JWT_SECRET", kSigningKey}}, true});
    if (!service.wait_until_healthy(60s)) {
        std::fprintf(stderr, "teskar-api did not start: %s\n", service.standard_error().c_str());
        return 1;
    }
    add_officers(temp / "data" / "teskar_platform.db");
    const int port = service.port();

    const std::string me = "http://127.0.0.1:" + std::to_string(port) + "/api/v1/auth/me";
    // Runs before any listener connects, for half the phase time, and ingest() needs its rate as a
    // divisor.
    const Run baseline = load(kOfficers, std::chrono::duration<double>(seconds / 2), [&](int i) {
        return std::make_unique<Connection>(me, token_for("officer" + std::to_string(i), "staff"),
                                            "GET", "");
    });
    std::printf(
        "GET /auth/me  : %8.0f requests/s  p50 %6.2f ms  p99 %7.2f ms (baseline, %d "
        "connections)\n",
        baseline.rate(), baseline.percentile(0.5), baseline.percentile(0.99), kOfficers);
    ingest(port, 10, seconds, baseline.rate(), 8000);
    ingest(port, 100, seconds, baseline.rate(), 3000);
    idle_listeners(port, service.pid());
    crowd(port, seconds, 98);
    crowd(port, seconds, 490);
    curl_global_cleanup();
    return 0;
}
