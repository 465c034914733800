#include "app/http/route_frame.hpp"

#include <restinio/all.hpp>

#include "app/error_trace.hpp"
#include "app/http/error_status.hpp"
#include "app/http/route_context.hpp"
#include "app/logging.hpp"
#include "app/out_of_space.hpp"
#include "app/schemas/writer.hpp"
#include "app/security/current_user.hpp"
#include "app/text.hpp"

namespace teskar::api::http {
namespace {

constexpr const char* kDataDirectoryFull =
    "The data directory is full: nothing was saved. Free some disk space, then try again.";

// The fields of an application/x-www-form-urlencoded body, as texts.
Json form_fields(const std::string& body) {
    Json fields = Json::object();
    try {
        const auto form =
            restinio::parse_query<restinio::parse_query_traits::x_www_form_urlencoded>(body);
        for (const auto& [name, value] : form)
            if (!fields.contains(name)) fields[std::string(name)] = std::string(value);
    } catch (const std::exception&) {
        throw HttpError(422, Json::array({{{"type", "form_invalid"},
                                           {"loc", {"body"}},
                                           {"msg", "Form body could not be parsed"},
                                           {"input", excerpt(body)}}}));
    }
    return fields;
}

std::optional<schemas::Record> read_body(const Route& route, const Request& request) {
    switch (route.body_kind) {
        case BodyKind::Json:
            return schemas::validate(*route.body, request.body);
        case BodyKind::OptionalJson:
            if (request.body.find_first_not_of(" \t\r\n") == std::string::npos)
                return schemas::validate_json(*route.body, Json::object());
            return schemas::validate(*route.body, request.body);
        case BodyKind::Form:
            return schemas::validate_json(*route.body, form_fields(request.body));
        case BodyKind::None:
        case BodyKind::Multipart:
            return std::nullopt;
    }
    return std::nullopt;
}

Reply written(const Route& route, Answer answer) {
    if (auto* reply = std::get_if<Reply>(&answer)) return std::move(*reply);
    if (route.status == 204) return Reply::no_content();
    Json& value = std::get<Json>(answer);
    if (route.answer)
        value = route.answer_is_list ? schemas::write_list(*route.answer, value)
                                     : schemas::write(*route.answer, value);
    return Reply::json(value, route.status);
}

Reply answer(const Route& route, const AppContext& app, const Request& request) {
    db::Session session(app.engine, db::TransactionMode::Read, app.clock);
    std::optional<User> user;
    if (!route.access.is_public()) {
        user = authenticate(request.header("Authorization"), session, app.tokens, app.clock.now());
        if (route.access.checks_role()) require_role(*user, route.access.group());
    }
    QueryValues query(route.query, request);
    std::optional<schemas::Record> body = read_body(route, request);
    // Reads share the sign-in's snapshot; writers take the lock only once the request
    // is known to be valid.
    if (route.transaction == Transaction::Write) session.switch_mode(db::TransactionMode::Write);
    if (route.transaction == Transaction::None) session.commit();

    RouteContext context(app, request, session, std::move(user), std::move(body), std::move(query));
    Answer result = route.handler(context);
    if (route.transaction != Transaction::None) session.commit();
    return written(route, std::move(result));
}

}  // namespace

Reply run_route(const Route& route, const AppContext& app, const Request& request) {
    try {
        return answer(route, app, request);
    } catch (const DomainError& error) {
        return refusal_reply(error);
    } catch (const HttpError& error) {
        return Reply::error(error);
    } catch (const std::exception& error) {
        // The transaction was rolled back and files are written whole or not at all.
        if (is_out_of_space(error))
            return refusal_reply(DomainError(Refusal::Unavailable, kDataDirectoryFull));
        // The path only: the query string may carry a token. Messages may quote what the
        // client sent, so only a bounded part of each goes into the log.
        get_logger("teskar.http")
            ->error("Unhandled error while answering {} {}\n{}", method_name(route.method),
                    excerpt(request.path), describe_error(error, kExcerptCharacters));
        return Reply::error(HttpError(500, "Internal Server Error"));
    }
}

}  // namespace teskar::api::http
