/*
 * Runs a request through its route and turns what is returned or thrown into a framed reply. An
 * entry point opens a session and passes it to answer(), which checks access, reads query and
 * body, calls the handler, commits and then renders the result. Exceptions leave answer() and
 * become replies in failure_reply(), except two that come back as an empty optional so that the
 * route can be run again: a full disk, and a database error on the path that must not wait. Queued
 * work shares ownership of the RouteRun, so the request, session and context outlast the frame.
 */
#include "app/http/route_frame.hpp"

#include <memory>
#include <optional>
#include <stdexcept>

#include "app/bounded_pool.hpp"
#include "app/http/error_status.hpp"
#include "app/http/form_body.hpp"
#include "app/http/route_context.hpp"
#include "app/logging.hpp"
#include "app/platform/error_trace.hpp"
#include "app/platform/out_of_space.hpp"
#include "app/platform/space_reserve.hpp"
#include "app/schemas/writer.hpp"
#include "app/security/current_user.hpp"
#include "app/text.hpp"

namespace teskar::api::http {
namespace {

// Shared by failure_reply() and the last line of run_route_deferred(), so both refusals read the
// same.
constexpr const char* kDataDirectoryFull =
    "The data directory is full: nothing was saved. Free some disk space, then try again.";

// The fields of an application/x-www-form-urlencoded body, as texts; the first of a
// name counts.
Json form_fields(const std::string& body) {
    const std::optional<FormFields> form = parse_form(body);
    if (!form)
        throw HttpError(422, Json::array({{{"type", "form_invalid"},
                                           {"loc", {"body"}},
                                           {"msg", "Form body could not be parsed"},
                                           {"input", excerpt(body)}}}));
    Json fields = Json::object();
    // Later duplicates are skipped, not overwritten: a=1&a=2 gives {"a": "1"}.
    for (const auto& [name, value] : *form)
        if (!fields.contains(name)) fields[name] = value;
    return fields;
}

// Json, OptionalJson and Form dereference route.body, so a route of these kinds must declare a
// record. None and Multipart give nullopt and leave request.body as it came.
std::optional<schemas::Record> read_body(const Route& route, const Request& request) {
    switch (route.body_kind) {
        case BodyKind::Json:
            return schemas::validate(*route.body, request.body);
        case BodyKind::OptionalJson:
            // A body that is empty or holds nothing but whitespace is validated as {}, so the
            // record's own rules still decide whether that is enough.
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

// The reply of the exception being handled: its refusal, or a logged 500.
Reply failure_reply(const Route& route, const std::string& path) {
    try {
        // Rethrows the exception in flight so that one function can sort it by type. Call this
        // from inside a catch block: with no exception being handled, the bare throw ends the
        // process.
        throw;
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
                    excerpt(path), describe_error(error, kExcerptCharacters));
    } catch (...) {
        get_logger("teskar.http")
            ->error("Unhandled error while answering {} {}", method_name(route.method),
                    excerpt(path));
    }
    // Reached after either logging branch; the client learns nothing about the cause.
    return Reply::error(HttpError(500, "Internal Server Error"));
}

// `build`, answering what it throws as the frame does.
std::function<Reply()> guarded(const Route& route, std::string path, std::function<Reply()> build) {
    // The path is a copy because the request it came from is destroyed with the RouteRun before
    // the document is built. The route is held by reference and has to outlive the returned
    // function.
    return [&route, path = std::move(path), build = std::move(build)] {
        try {
            return build();
        } catch (...) {
            return failure_reply(route, path);
        }
    };
}

// The rows' text through the route's plan.
std::string planned(const Route& route, const schemas::AnswerRows& rows) {
    const auto refused = [&route](const char* what) {
        return std::logic_error(method_name(route.method) + std::string(" ") + route.path + what);
    };
    // The plan fits one declared record, so rows of another are a programming error and end as a
    // logged 500.
    if (!route.answer_plan || !rows.of(route.answer_rows))
        throw refused(" answered rows it does not declare");
    if (route.answer_is_list) {
        std::string out;
        schemas::write_rows(*route.answer_plan, rows.cells, out, rows.write_extra);
        return out;
    }
    // Without answer_is_list the reply is a single object, so zero rows or two are refused as
    // well.
    if (rows.cells.size() != 1) throw refused(" answered other than one row");
    std::string out;
    if (!rows.write_extra) {
        route.answer_plan->write(rows.cells.front(), out);
        return out;
    }
    // There is just one row here, hence the fixed row index 0 for the extra values.
    route.answer_plan->write(rows.cells.front(), out, [&](std::size_t extra, JsonWriter& value) {
        rows.write_extra(0, extra, value);
    });
    return out;
}

// A finished Reply passes through with its own status; the other kinds get the route's. A
// DocumentBuild must not arrive here, as std::get<Json> would throw; answer() takes it out first.
Reply written(const Route& route, Answer answer) {
    if (auto* reply = std::get_if<Reply>(&answer)) return std::move(*reply);
    if (auto* rows = std::get_if<schemas::AnswerRows>(&answer))
        return Reply::json_text(planned(route, *rows), route.status);
    if (route.status == 204) return Reply::no_content();
    Json& value = std::get<Json>(answer);
    // Without a declared record the value goes out as the handler built it.
    if (route.answer)
        value = route.answer_is_list ? schemas::write_list(*route.answer, value)
                                     : schemas::write(*route.answer, value);
    return Reply::json(value, route.status);
}

// What a request's handler works with; shared with the work that follows its answer,
// which uses the session and the context after the frame is done.
struct RouteRun {
    RouteRun(Request&& request, db::Session session)
        : request(std::move(request)), session(std::move(session)) {}

    Request request;
    db::Session session;
    // Declared last, so it is destroyed before the request and session it was built with.
    std::optional<RouteContext> context;
};

// `fresh`: the session the route runs in, none of its statements run yet.
FramedReply answer(const Route& route, const AppContext& app, Request&& request,
                   db::Session fresh) {
    const auto run = std::make_shared<RouteRun>(std::move(request), std::move(fresh));
    db::Session& session = run->session;
    std::optional<User> user;
    // A public route does not look at the Authorization header, so its context gets no user even
    // if a token was sent.
    if (!route.access.is_public()) {
        user = authenticate(run->request.header("Authorization"), session, app.tokens,
                            app.clock.now());
        if (route.access.checks_role()) require_role(*user, route.access.group());
    }
    // Query and body are read after the access checks, so a caller without access gets that
    // refusal and not validation details.
    QueryValues query(route.query, run->request);
    std::optional<schemas::Record> body = read_body(route, run->request);
    // Reads share the sign-in's snapshot; writers take the lock only once the request
    // is known to be valid.
    if (route.transaction == Transaction::Write) session.switch_mode(db::TransactionMode::Write);
    // Ends what the sign-in began, so that the handler does not run inside it.
    if (route.transaction == Transaction::None) session.commit();

    RouteContext& context = run->context.emplace(app, run->request, session, std::move(user),
                                                 std::move(body), std::move(query));
    // A throw here skips both the handler and the commit.
    if (route.before_handler) route.before_handler(context);
    Answer result = route.handler(context);
    // Committing before the reply is built lets a failed commit surface as an error instead of a
    // success. Work is taken after it, so work queued by a failed request is dropped.
    session.commit();
    std::vector<std::function<void()>> after = context.take_after_answer_work();
    // The run is released on return, so the build function has to own whatever it uses.
    if (auto* document = std::get_if<DocumentBuild>(&result)) {
        if (!after.empty())
            throw std::logic_error("A route answering a document queued work for after it");
        return {{}, {}, guarded(route, run->request.path, std::move(document->build))};
    }
    FramedReply framed{written(route, std::move(result)), {}, {}};
    if (after.empty()) return framed;
    // The connection goes back to the pool meanwhile; the work takes one when it needs it.
    session = db::Session(app.engine, session.mode(), app.clock);
    // Capturing `run` keeps the context and the new session alive for the work. The call moves
    // `after` out, so it is good for one run.
    framed.after_answer = {context.after_answer_lane(), [run, after = std::move(after)]() mutable {
                               db::run_committed_work(std::move(after));
                           }};
    return framed;
}

// The answer, or nothing when the disk was full (the transaction was rolled back and
// files are written whole or not at all).
std::optional<FramedReply> answer_unless_full(const Route& route, const AppContext& app,
                                              Request&& request) {
    // Copied before the request is moved away, because the handlers below still need it.
    const std::string path = request.path;
    try {
        return answer(route, app, std::move(request),
                      db::Session(app.engine, db::TransactionMode::Read, app.clock));
    } catch (const std::exception& error) {
        // Tested before failure_reply(), which would turn a full disk into a final refusal and
        // leave no room for a second try.
        if (is_out_of_space(error)) return std::nullopt;
        return FramedReply{failure_reply(route, path), {}, {}};
    } catch (...) {
        return FramedReply{failure_reply(route, path), {}, {}};
    }
}

}  // namespace

FramedReply run_route_deferred(const Route& route, const AppContext& app, Request request) {
    std::optional<Request> second_try;
    // The first try consumes the request, so a copy is kept, but only where the reserve could make
    // a second try possible.
    if (route.uses_space_reserve && app.space_reserve.enabled()) second_try = request;
    if (auto framed = answer_unless_full(route, app, std::move(request))) return std::move(*framed);
    if (second_try) {
        const auto log = get_logger("teskar.storage");
        const std::string what =
            method_name(route.method) + std::string(" ") + excerpt(second_try->path);
        if (!app.space_reserve.give_back()) {
            log->warn("The data disk is full and its space reserve is used up: {} refused", what);
        } else {
            // Shifting by 20 turns bytes into MiB: 67108864 >> 20 is 64.
            log->warn("The data disk is full: gave back {} MiB of the space reserve for {}",
                      SpaceReserve::kChunk >> 20, what);
            // The whole frame runs again in a new session, token check included. There is one
            // retry; if the disk is still full, control falls to the refusal below.
            if (auto framed = answer_unless_full(route, app, std::move(*second_try)))
                return std::move(*framed);
        }
    }
    return {refusal_reply(DomainError(Refusal::Unavailable, kDataDirectoryFull)), {}, {}};
}

bool reads_without_waiting(const AppContext& app) {
    return app.engine.dialect() == db::Dialect::Sqlite;
}

std::optional<FramedReply> run_route_without_waiting(const Route& route, const AppContext& app,
                                                     Request request) {
    if (!reads_without_waiting(app)) return std::nullopt;
    const std::string path = request.path;
    try {
        return answer(route, app, std::move(request),
                      db::Session::without_waiting(app.engine, app.clock));
    } catch (const db::DatabaseError&) {
        return std::nullopt;
    } catch (...) {
        return FramedReply{failure_reply(route, path), {}, {}};
    }
}

Reply run_route(const Route& route, const AppContext& app, const Request& request) {
    FramedReply framed = run_route_deferred(route, app, request);
    // The task writes into the local `framed`, which relies on run() returning after the task is
    // done. A document and queued work do not occur together, since answer() refuses that pair.
    if (framed.document) app.documents.run([&] { framed.reply = framed.document(); });
    if (framed.after_answer.work) framed.after_answer.work();
    return std::move(framed.reply);
}

}  // namespace teskar::api::http
