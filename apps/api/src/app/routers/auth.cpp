#include <restinio/all.hpp>

#include "app/db/session.hpp"
#include "app/http/http_error.hpp"
#include "app/routers/routers.hpp"
#include "app/schemas/auth.hpp"
#include "app/schemas/row_writer.hpp"
#include "app/schemas/users.hpp"
#include "app/schemas/validation.hpp"
#include "app/security/current_user.hpp"
#include "app/services/sign_in.hpp"

namespace teskar::api::routers {
namespace {

// The password grant's form fields; scope and client credentials are ignored.
schemas::Record read_token_form(const std::string& body) {
    Json fields = Json::object();
    std::optional<std::string> grant_type;
    try {
        const auto form =
            restinio::parse_query<restinio::parse_query_traits::x_www_form_urlencoded>(body);
        for (const char* name : {"username", "password"})
            if (form.has(name)) fields[name] = std::string(form[name]);
        if (form.has("grant_type")) grant_type = std::string(form["grant_type"]);
    } catch (const std::exception&) {
        throw http::HttpError(422, Json::array({{{"type", "form_invalid"},
                                                 {"loc", {"body"}},
                                                 {"msg", "Form body could not be parsed"},
                                                 {"input", body}}}));
    }
    if (grant_type && *grant_type != "password")
        throw http::HttpError(
            422, Json::array({{{"type", "string_pattern_mismatch"},
                               {"loc", {"body", "grant_type"}},
                               {"msg", "String should match pattern '^password$'"},
                               {"input", *grant_type},
                               {"ctx", {{"pattern", "^password$"}}}}}));
    return schemas::validate_json(schemas::LoginRequest, fields);
}

}  // namespace

void mount_auth_routes(http::RouteTable& routes, const Settings&) {
    http::RouteGroup auth(routes, std::string(kApiPrefix) + "/auth", "authentication");

    auth.post("/login", {"Sign in with a JSON body", &schemas::LoginRequest, &schemas::TokenResponse},
              [](http::Request& request) {
                  const auto login = schemas::validate(schemas::LoginRequest, request.body());
                  db::Session session;
                  return http::Reply::json(
                      sign_in(session, login.text("username"), login.text("password")));
              });

    auth.post("/token", {"Sign in with the password grant form", nullptr, &schemas::TokenResponse},
              [](http::Request& request) {
                  const auto login = read_token_form(request.body());
                  db::Session session;
                  return http::Reply::json(
                      sign_in(session, login.text("username"), login.text("password")));
              });

    auth.get("/me", {"The signed-in user", nullptr, &schemas::UserOut},
             [](http::Request& request) {
                 db::Session session;
                 const User user = require_user(request, session);
                 return http::Reply::json(schemas::write_row(schemas::UserOut, user));
             });
}

}  // namespace teskar::api::routers
