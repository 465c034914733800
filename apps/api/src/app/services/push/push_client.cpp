/*
 * Posts a JSON document over HTTPS with libcurl and returns the parsed answer. Callbacks collect
 * the answer and watch for a stalled transfer while perform blocks; afterwards the stall flag, the
 * curl code, the HTTP status and the JSON text are checked in that order, and a failure of any of
 * them is thrown as PushError.
 */
#include "app/services/push/push_client.hpp"

#include "app/services/net/curl_easy.hpp"

namespace teskar::api {
namespace {

// What the error text quotes of a refused answer's body.
constexpr std::size_t kQuotedAnswerBytes = 200;

// libcurl may deliver the body in several pieces, hence the append. Returning fewer bytes than
// were given would make it abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// libcurl has no time-out per read or write; this stops a transfer that moved no byte
// for the allowed time once connected.
struct StallWatch {
    std::chrono::seconds allowed;
    std::chrono::steady_clock::time_point last_progress = std::chrono::steady_clock::now();
    curl_off_t moved = 0;
    bool stalled = false;
};

// Restarts the clock when the connection stands and the request is about to go out. With 6 s
// allowed and 5 s spent connecting, the server can stay silent until second 11 and not just until
// second 6.
int on_connected(void* target, char*, char*, int, int) {
    static_cast<StallWatch*>(target)->last_progress = std::chrono::steady_clock::now();
    return CURL_PREREQFUNC_OK;
}

// libcurl calls this during idle times too, which is what lets a silent connection be noticed.
// Progress means that the sum of bytes received and sent has changed since the last call.
int on_progress(void* target, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
    auto& watch = *static_cast<StallWatch*>(target);
    const auto now = std::chrono::steady_clock::now();
    if (received + sent != watch.moved) {
        watch.moved = received + sent;
        watch.last_progress = now;
    } else if (now - watch.last_progress >= watch.allowed) {
        watch.stalled = true;
        return 1;  // abort
    }
    return 0;
}

}  // namespace

Json post_push_messages(const std::string& url, const Json& messages,
                        std::chrono::seconds timeout) {
    CurlEasy curl;
    // libcurl keeps pointers to the body, the headers, the answer and the watch without copying
    // them, so they all have to live until perform returns.
    const std::string body = messages.dump();
    std::string answer;
    const CurlList headers({"Accept: application/json", "Content-Type: application/json"});

    curl.set(CURLOPT_URL, url.c_str());
    curl.set(CURLOPT_PROTOCOLS_STR, "https");
    curl.verify_tls_peer();
    curl.set(CURLOPT_HTTPHEADER, headers.get());
    curl.set(CURLOPT_POSTFIELDS, body.c_str());
    curl.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl.set(CURLOPT_WRITEFUNCTION, collect);
    curl.set(CURLOPT_WRITEDATA, &answer);

    const long seconds = static_cast<long>(timeout.count());
    curl.set(CURLOPT_CONNECTTIMEOUT, seconds);
    StallWatch watch{timeout};
    curl.set(CURLOPT_PREREQFUNCTION, on_connected);
    curl.set(CURLOPT_PREREQDATA, &watch);
    // Progress callbacks are off by default; without this line on_progress would not run.
    curl.set(CURLOPT_NOPROGRESS, 0L);
    curl.set(CURLOPT_XFERINFOFUNCTION, on_progress);
    curl.set(CURLOPT_XFERINFODATA, &watch);
    // Connecting, sending and reading at most: a server that trickles is cut off too.
    curl.set(CURLOPT_TIMEOUT, 3 * seconds);

    const CURLcode code = curl.perform();
    // Tested before the code, because an abort from the callback also gives a curl error, whose
    // text would not mention the time-out.
    if (watch.stalled)
        throw PushError("Push service request failed: no answer within " +
                        std::to_string(timeout.count()) + " s");
    if (code != CURLE_OK) throw PushError("Push service request failed: " + curl.error_text(code));

    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299)
        throw PushError("Push service answered HTTP " + std::to_string(status) + ": " +
                        answer.substr(0, kQuotedAnswerBytes));
    // An empty body is not JSON either, so a 2xx answer without content ends as an error too.
    try {
        return Json::parse(answer);
    } catch (const Json::parse_error& error) {
        throw PushError(std::string("Push service answer is not JSON: ") + error.what());
    }
}

}  // namespace teskar::api
