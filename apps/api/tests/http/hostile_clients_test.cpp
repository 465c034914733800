// Requests a hostile or clumsy client sends to the real service: documents nested far
// too deep, bytes that are not UTF-8, numbers no double holds, broken escapes, huge
// values and forged token times. Each gets a 4xx in the usual shape, nothing is
// written, the log stays small and the service keeps answering.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/hs256_token.hpp"
#include "support/http_client.hpp"
#include "support/system_fixture.hpp"

namespace teskar::test {
namespace {

using api::Json;
namespace fs = std::filesystem;

// Each level adds `{"a":` in front and one `}` behind, so a depth of 2 gives `{"a":{"a":1}}`. The
// text is valid JSON at every depth, which leaves the nesting as the one reason to refuse it.
std::string nested_objects(std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += R"({"a":)";
    return text + "1" + std::string(depth, '}');
}

// A depth of 2 gives `[[]]`. The innermost array is empty, and a depth of 0 gives an empty text,
// which is not JSON.
std::string nested_arrays(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// GoogleTest builds a new fixture object for each test, so every test has its own `service_` and
// its row counts and log size start apart from the other tests.
class HostileClients : public ::testing::Test {
  protected:
    // `body` sent exactly as given (no JSON encoding) with `content_type`.
    HttpResponse send_raw(const std::string& method, const std::string& path,
                          const std::string& user, const std::string& body,
                          const std::string& content_type = "application/json") const {
        HttpRequest request{method, url("/api/v1" + path), {"Content-Type: " + content_type}, body};
        // An empty `user` sends the request without a token, as the sign-in cases need.
        if (!user.empty()) request.headers.push_back("Authorization: Bearer " + token(user));
        return send_request(request);
    }
    std::string url(const std::string& path) const { return service_.process().url(path); }
    std::string token(const std::string& user) const {
        // The role comes from the stored user, so the token agrees with the database. `user` is
        // pasted into the SQL text and must be a plain name of an existing row.
        return api::AccessTokens(shared_signing_key(), 480)
            .create(user, service_.scalar("SELECT role FROM users WHERE username = '" + user + "'"),
                    api::utc_now());
    }
    // Counts of the rows a refused request could have written.
    std::string written() const {
        // Gives one string such as "12/3/4/9", so a single comparison before and after covers all
        // four tables. It notices rows added or removed, not a row changed in place.
        return service_.scalar(
            "SELECT (SELECT COUNT(*) FROM audit_events) || '/' || (SELECT COUNT(*) FROM sites) "
            "|| '/' || (SELECT COUNT(*) FROM users) || '/' || (SELECT COUNT(*) FROM "
            "category_definitions)");
    }
    void expect_alive() const {
        // /health lies outside the /api/v1 prefix, hence `url` and not `send_raw`. EXPECT lets the
        // remaining cases run after a failure.
        EXPECT_EQ(http_get(url("/health")).status, 200) << "the service stopped answering";
    }

    SystemService service_;
};

TEST_F(HostileClients, DeeplyNestedBodiesAreRefusedAndTheServiceLives) {
    const std::string before = written();
    const std::string too_deep = "Arrays and objects nested deeper than 64 levels";
    struct Case {
        std::string name, method, path, user, body;
    };
    // The sizes keep the bodies well under 1 MiB, so that depth and not length is refused: 50,000
    // objects take 50,000 * 6 + 1 = 300,001 bytes. 65 is the first depth past the bound of 64.
    const std::vector<Case> cases = {
        {"objects 50,000 deep to the sign-in", "POST", "/auth/login", "", nested_objects(50'000)},
        {"arrays 50,000 deep to the sign-in", "POST", "/auth/login", "", nested_arrays(50'000)},
        {"objects 65 deep", "POST", "/auth/login", "", nested_objects(65)},
        {"a deep field of a site", "POST", "/sites", "manager",
         R"({"name":"Gate","latitude":)" + nested_arrays(100'000) + "}"},
        {"deep preferences", "PUT", "/preferences/me", "staff", nested_objects(50'000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = send_raw(c.method, c.path, c.user, c.body);
        // ASSERT ends the test here, because the lines below index into an error list that another
        // status may not carry. Only 300 characters of the body are printed, as an answer could
        // quote a huge input.
        ASSERT_EQ(answer.status, 422) << answer.body.substr(0, 300);
        const Json detail = json_of(answer)["detail"];
        EXPECT_EQ(detail[0]["type"], "json_invalid");
        EXPECT_EQ(detail[0]["ctx"]["error"], too_deep);
        expect_alive();
    }
    // Brackets inside strings are text, and 64 levels are still read as JSON.
    const auto quoted =
        send_raw("POST", "/auth/login", "",
                 R"({"username":")" + std::string(100'000, '[') + R"(","password":"x"})");
    // 401 instead of 422 shows that the body was parsed and its credentials were judged.
    EXPECT_EQ(quoted.status, 401) << quoted.body.substr(0, 300);
    const auto at_the_bound =
        send_raw("POST", "/auth/login", "", R"({"username":)" + nested_arrays(63) + "}");
    // The outer object is one level and the arrays are 63, together exactly 64. `string_type` then
    // shows that parsing succeeded and the field check refused an array as the username.
    ASSERT_EQ(at_the_bound.status, 422);
    EXPECT_EQ(json_of(at_the_bound)["detail"][0]["type"], "string_type");
    // The refused sign-in above is included: it must not add an audit row either.
    EXPECT_EQ(written(), before);
}

TEST_F(HostileClients, BadBytesNumbersAndEscapesGetAClearRefusal) {
    const std::string before = written();
    struct Case {
        std::string name, method, path, user, body;
        long status;
        std::string type;  // of the first error object, or the detail sentence
    };
    // As a whole number, 5,000 nines are far beyond the largest double, about 1.8e308. Behind "0."
    // the same digits round to 1.0.
    const std::string digits(5000, '9');
    // The cases with raw bytes use ordinary literals, since a raw literal would keep `\xff` as
    // four characters. 0xff and 0xfe never occur in UTF-8, and 0xc3 opens a two-byte sequence that
    // 0x28, a "(", cannot complete.
    const std::vector<Case> cases = {
        {"invalid UTF-8 in a JSON body", "POST", "/auth/login", "",
         "{\"username\":\"\xff\xfe\",\"password\":\"x\"}", 422, "json_invalid"},
        {"invalid UTF-8 in a site name", "POST", "/sites", "manager",
         "{\"name\":\"Gate \xc3\x28\"}", 422, "json_invalid"},
        {"1e999", "POST", "/sites", "manager", R"({"name":"Gate","latitude":1e999})", 422,
         "json_invalid"},
        {"-1e999", "POST", "/sites", "manager", R"({"name":"Gate","longitude":-1e999})", 422,
         "json_invalid"},
        {"a 5,000-digit number", "POST", "/sites", "manager",
         R"({"name":"Gate","geofence_radius_m":)" + digits + "}", 422, "json_invalid"},
        {"a 5,000-digit sign-in name", "POST", "/auth/login", "",
         R"({"username":)" + digits + R"(,"password":"x"})", 422, "json_invalid"},
        // Fits a double (1.0): read, then refused by the field's bounds.
        {"a 5,000-digit fraction", "POST", "/sites", "manager",
         R"({"name":"Gate","geofence_radius_m":0.)" + digits + "}", 422, "greater_than_equal"},
        {"invalid UTF-8 in a form field", "POST", "/auth/token", "",
         "grant_type=password&username=\xff\xfe&password=x", 422, "form_invalid"},
        {"an escaped byte that is not UTF-8 in a form", "POST", "/auth/token", "",
         "grant_type=password&username=%ff&password=x", 422, "form_invalid"},
        {"a broken escape in a form", "POST", "/auth/token", "", "username=%zz&password=x", 422,
         "form_invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // /auth/token is the one path in this table that is sent a form; with the JSON content
        // type its cases would not test form decoding.
        const bool form = c.path == "/auth/token";
        const auto answer =
            send_raw(c.method, c.path, c.user, c.body,
                     form ? "application/x-www-form-urlencoded" : "application/json");
        ASSERT_EQ(answer.status, c.status) << answer.body.substr(0, 300);
        EXPECT_EQ(json_of(answer)["detail"][0]["type"], c.type) << answer.body.substr(0, 300);
    }

    struct Target {
        std::string name, method, path;
        long status;
        std::string detail;  // the sentence, or the first error's type
    };
    // An escape needs two hex digits after the "%", which "%zz" and a lone "%" lack. "%ff" has
    // them but decodes to a byte that is not UTF-8. The 404 and `int_parsing` cases show that the
    // raw characters got as far as the lookup or the number check.
    const std::vector<Target> targets = {
        {"%ff in a query", "GET", "/users?include_inactive=%ff", 400,
         "The query string is not valid percent-encoded text"},
        {"a lone % in a query", "GET", "/users?include_inactive=%", 400,
         "The query string is not valid percent-encoded text"},
        {"%zz in a query", "GET", "/users?x=%zz", 400,
         "The query string is not valid percent-encoded text"},
        // RFC 3986 allows these in a path segment: the name is read as it stands.
        {"a raw ' in a user name", "PATCH", "/users/a'b", 404, "User not found"},
        {"a raw = in a user name", "PATCH", "/users/a=b", 404, "User not found"},
        {"a raw ' in a site number", "PATCH", "/sites/1'", 422, "int_parsing"},
        {"%zz in a path", "PATCH", "/users/a%zzb", 400,
         "The URL path is not valid percent-encoded UTF-8 text"},
        {"%ff in a path", "PATCH", "/users/%ff", 400,
         "The URL path is not valid percent-encoded UTF-8 text"},
        {"a lone % in a path", "PATCH", "/users/%", 400,
         "The URL path is not valid percent-encoded UTF-8 text"},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        // A PATCH carries "{}", a valid JSON body, so that the refusal is about the target and not
        // the body.
        const auto answer = send_raw(t.method, t.path, "admin", t.method == "GET" ? "" : "{}");
        ASSERT_EQ(answer.status, t.status) << answer.body.substr(0, 300);
        const Json detail = json_of(answer)["detail"];
        // `detail` is a sentence for the 400 and 404 answers but a list of errors for 422, where
        // the first error's type is compared, such as "int_parsing".
        EXPECT_EQ(detail.is_string() ? detail : detail[0]["type"], t.detail);
    }
    EXPECT_EQ(written(), before);
    expect_alive();
}

// Error messages quote what the client sent; the log keeps a bounded part of it.
TEST_F(HostileClients, HugeValuesNeverFillTheLog) {
    const fs::path log = service_.data_dir() / "logs" / "desktop-api.log";
    // Taken before the first request, so that start-up lines do not count. `file_size` throws if
    // the file does not exist yet.
    const auto log_before = fs::file_size(log);
    // As large as a JSON body may be.
    const std::string huge(1024 * 1024 - 64, '9');
    // Three ways to fail late in a long value: a number too large for a double, a string cut off
    // by the end of the body and an exponent of about a million digits. The 64 bytes left free
    // hold the JSON around the digits, 28 in the first body.
    const std::vector<std::string> bodies = {
        R"({"username":)" + huge + R"(,"password":"x"})",
        R"({"username":")" + huge,  // a string that never ends
        R"({"username":1e)" + huge + "}",
    };
    for (const std::string& body : bodies) {
        const auto answer = send_raw("POST", "/auth/login", "", body);
        EXPECT_EQ(answer.status, 422) << answer.body.substr(0, 300);
        // The answer may quote the value but not send the megabyte back.
        EXPECT_LT(answer.body.size(), 4096u);
    }
    // The bound covers all three requests together. The sizes are unsigned, so a log that became
    // shorter would wrap to a huge difference and fail too.
    EXPECT_LT(fs::file_size(log) - log_before, 8 * 1024u);
    // A shorter quoted piece is allowed; 600 nines in a row would mean that too much of the value
    // was copied.
    EXPECT_EQ(read_file(log).find(std::string(600, '9')), std::string::npos);
    expect_alive();
}

// `exp` and `iat` are whole seconds; a value no 64-bit integer holds is refused like a
// missing one, never read as a time that never comes.
TEST_F(HostileClients, TokenTimesOutOfRangeAreRefused) {
    const std::int64_t now = api::utc_now().micros / 1'000'000;
    const Json good{{"sub", "manager"}, {"role", "manager"}, {"iat", now}, {"exp", now + 600}};
    // Changes one claim in a copy of `good`, so a refusal can be traced to that claim alone.
    auto with = [&](const char* name, Json value) {
        Json claims = good;
        claims[name] = std::move(value);
        return claims;
    };
    // Builds its own request because `send_raw` can only send tokens made by `token`, whose times
    // cannot be chosen.
    auto me = [&](const Json& claims) {
        return send_request({"GET",
                             url("/api/v1/auth/me"),
                             {"Authorization: Bearer " + hs256_token(claims, shared_signing_key())},
                             ""});
    };
    // The unchanged claims must be accepted first; otherwise the 401s below could come from the
    // signature or the token's form instead of its times.
    ASSERT_EQ(me(good).status, 200);
    // The largest signed 64-bit integer is 9223372036854775807, about 9.22e18. 9.3e18 lies just
    // above it, 18446744073709551615 is the largest unsigned value, and 1e300 and -1e300 are far
    // outside on either side.
    for (const Json& claims : {with("exp", 1e300), with("exp", 18446744073709551615ull),
                               with("exp", 9.3e18), with("iat", 1e300), with("iat", -1e300)}) {
        SCOPED_TRACE(claims.dump());
        const auto answer = me(claims);
        EXPECT_EQ(answer.status, 401);
        EXPECT_EQ(answer.body, R"({"detail":"Could not validate credentials"})");
        EXPECT_EQ(answer.header("www-authenticate"), "Bearer");
    }
}

}  // namespace
}  // namespace teskar::test
