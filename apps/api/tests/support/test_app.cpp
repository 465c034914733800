/*
 * Builds the application on a test database and runs requests through its route table by direct
 * calls. open() makes the database, then the settings that name it, then the resources and the
 * application on top; the constructor and seed() both go through it. call() turns a method and
 * target into a request, finds the route with match() and hands both to run_route. The vault and
 * the clock belong to the TestApp, so they outlast a reopening.
 */
#include "support/test_app.hpp"

#include <restinio/all.hpp>
#include <sstream>
#include <vector>

#include "app/data_model/runtime_schema.hpp"
#include "app/data_model/tables.hpp"
#include "app/http/route_frame.hpp"
#include "app/services/accounts/sample_data.hpp"
#include "support/api_client.hpp"

namespace teskar::test {
namespace {

constexpr const char* kSigningKey = "in-process-test-signing-key-0123456789abcdef";

// A leading slash yields an empty first part and a trailing one yields nothing: "/users" and
// "/users/" both give "" and "users".
std::vector<std::string> segments(const std::string& path) {
    std::vector<std::string> parts;
    std::stringstream stream(path);
    for (std::string part; std::getline(stream, part, '/');) parts.push_back(part);
    return parts;
}

// The path parameters of `pattern` in `path`, or nothing when they do not match.
std::optional<std::map<std::string, std::string, std::less<>>> match(const std::string& pattern,
                                                                     const std::string& path) {
    const auto expected = segments(pattern), actual = segments(path);
    if (expected.size() != actual.size()) return std::nullopt;
    std::map<std::string, std::string, std::less<>> parameters;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string& part = expected[i];
        // Splitting comes before decoding, so an escaped slash stays inside its segment:
        // "/files/{name}" against "/files/a%2Fb" gives name = "a/b".
        if (part.size() > 2 && part.front() == '{' && part.back() == '}')
            parameters[part.substr(1, part.size() - 2)] =
                restinio::utils::unescape_percent_encoding(actual[i]);
        else if (part != actual[i])
            return std::nullopt;
    }
    return parameters;
}

}  // namespace

TestApp::TestApp(Backend backend, std::map<std::string, std::string> settings)
    : backend_(backend),
      setting_values_(std::move(settings)),
      clock_(api::utc_now()),
      vault_(std::make_shared<api::MemoryCredentialVault>()) {
    open(Schema::AllTables);
}

void TestApp::open(Schema schema) {
    // Torn down in the reverse of the building order, since the application uses the resources'
    // context and the resources use the database.
    application_.reset();
    resources_.reset();
    database_.reset();
    database_.emplace(backend_, schema);
    api::SettingSource source{{"database_url", database_->url()},
                              {"jwt_secret", kSigningKey},
                              {"report_storage_dir", (folder_ / "storage").string()},
                              {"backup_storage_dir", (folder_ / "backups").string()},
                              {"cors_origins", "http://localhost:3000"}};
    // Applied last, so a test's value replaces a default of the same name, such as cors_origins.
    for (const auto& [name, value] : setting_values_) source[name] = value;
    settings_ = api::build_settings({source});
    resources_ = std::make_unique<api::AppResources>(settings_, api::AppOverrides{vault_, &clock_});
    application_ = std::make_unique<api::Application>(resources_->context());
    application_->run_startup_hook();
}

void TestApp::seed() {
    // Reopening destroys the resources and the application, so references handed out earlier would
    // dangle; once used_ is set, the rows are added to the existing database instead.
    if (used_)
        api::seed_sample_data(engine(), [] { return std::string(kSamplePassword); });
    else
        open(Schema::SampleData);
}

std::string TestApp::token_for(const std::string& username, const std::string& role) const {
    // Going through context() sets used_, so a seed() after this fills the current database rather
    // than swapping it.
    return context().tokens.create(username, role, context().clock.now());
}

api::http::Reply TestApp::call(const std::string& method, const std::string& target,
                               const std::string& token, const std::string& body,
                               api::http::HeaderList headers) const {
    api::http::Request request;
    request.method = method;
    const auto question = target.find('?');
    request.path = target.substr(0, question);
    if (question != std::string::npos)
        request.query_parameters = api::http::parse_query_string(target.substr(question + 1));
    request.headers = std::move(headers);
    if (!token.empty()) request.headers.emplace_back("Authorization", "Bearer " + token);
    request.body = body;
    for (const api::http::Route& route : application_->routes().routes()) {
        // A route with another method is passed over like a wrong path, so a known path with an
        // unsupported method ends in 404, not 405. The first match in table order wins.
        if (api::http::method_name(route.method) != method) continue;
        auto parameters = match(route.path, request.path);
        if (!parameters) continue;
        request.path_parameters = std::move(*parameters);
        return api::http::run_route(route, context(), request);
    }
    return api::http::Reply::error(api::http::HttpError(404, "Not Found"));
}

api::Json TestApp::call_json(const std::string& method, const std::string& target,
                             const std::string& token, const std::string& body) const {
    // The status is dropped here; tests that need it use call().
    return api::Json::parse(call(method, target, token, body).body);
}

}  // namespace teskar::test
