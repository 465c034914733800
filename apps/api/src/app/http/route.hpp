#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/errors.hpp"
#include "app/http/query.hpp"
#include "app/http/reply.hpp"
#include "app/http/request.hpp"
#include "app/http/web_socket.hpp"
#include "app/json.hpp"
#include "app/schemas/answer_rows.hpp"
#include "app/security/roles.hpp"

namespace teskar::api {
struct AppContext;
namespace schemas {
struct RecordSpec;
}
}  // namespace teskar::api

// How a route is declared: everything the request frame needs (who may call it, what
// it reads, which transaction it runs in, what it answers) is data, so the server, the
// API description and the access tests all read the same table.
namespace teskar::api::http {

enum class Method { Get, Post, Put, Patch, Delete };

const char* method_name(Method method);

// The names of the "{name}" parameters of a route path, in order.
std::vector<std::string> path_parameter_names(const std::string& path);

// Who may call a route. Has no default: every route states its decision.
class Access {
  public:
    // No token needed.
    static Access public_route() { return Access(Kind::Public, {}); }
    // Any active user with a valid token.
    static Access any_user() { return Access(Kind::AnyUser, {}); }
    // Signed in with one of these roles; others get 403 "Insufficient role".
    static Access roles(roles::RoleGroup group) { return Access(Kind::Roles, group); }
    // One of these roles, checked by the route's rules once they found the record the
    // path names (so a missing one is 404 for every role): others get the rules' own 403.
    static Access roles_in_rules(roles::RoleGroup group) {
        return Access(Kind::RolesInRules, group);
    }

    bool is_public() const { return kind_ == Kind::Public; }
    // The frame checks the role before the handler runs.
    bool checks_role() const { return kind_ == Kind::Roles; }
    // Some roles are refused with 403, by the frame or by the rules.
    bool limits_roles() const { return kind_ == Kind::Roles || kind_ == Kind::RolesInRules; }
    roles::RoleGroup group() const { return group_; }
    // True when a user of `role` may call the route (false for public routes).
    bool admits(std::string_view role) const;
    // "Public.", "Any signed-in user.", "Roles: a, b, c." or, checked by the rules,
    // "Roles: a, b, c; the others are refused once the record is found."
    std::string description() const;

  private:
    enum class Kind { Public, AnyUser, Roles, RolesInRules };
    Access(Kind kind, roles::RoleGroup group) : kind_(kind), group_(group) {}

    Kind kind_;
    roles::RoleGroup group_;
};

// The database transaction the handler runs in. The frame commits it after the
// handler returns and before the answer is written.
enum class Transaction {
    Unset,  // refused when the route is added: every route states its kind
    // Reads only (SQLite BEGIN, PostgreSQL READ ONLY): runs beside the writer. A rule
    // that finds something to change switches the session to writes.
    Read,
    // The write transaction (SQLite BEGIN IMMEDIATE).
    Write,
    // None open when the handler starts; it works between transactions around slow
    // work (RouteContext::between_transactions). What it leaves open is committed.
    None,
};

// Where the handler runs.
enum class Execution {
    WorkerPool,  // may block: database, disk, mail
    EventLoop,   // answers from memory at once
    // A short read by key (Transaction::Read, never switching to writes): on SQLite it
    // runs on the event loop when a pooled connection is idle and no lock is in the way,
    // sparing the hand-off to a worker; otherwise, and on PostgreSQL (a round trip would
    // hold up the loop), it runs on the worker pool from the start.
    EventLoopRead,
    // On the bounded hashing threads (sign-in): a request that would wait beyond the
    // pool's bound is answered 503 with Retry-After at once.
    Hashing,
    // The handler itself waits on a mail server (its answer tells how the mail went): on
    // the mail lane, so that no request worker and no push waits with it.
    MailDelivery,
    // The handler itself waits on the push service: on the push lane.
    PushDelivery,
};

// Threads that wait on another server, each lane with threads and a bound of its own,
// so that a dead server holds up only the work of its own lane.
enum class DeliveryLane {
    Mail,       // SMTP exchanges, 25 s per network operation
    Push,       // the push service, 6 s
    Emergency,  // SOS pushes: never behind a mail or another push
};

// How the body is read before the handler runs.
enum class BodyKind {
    None,
    Json,          // validated against `body`
    OptionalJson,  // as Json; an empty body reads as {} (the record's defaults)
    Form,          // application/x-www-form-urlencoded fields validated against `body`
    Multipart,     // left to the handler (files)
};

class RouteContext;

// Work a route declares to run once its request is checked, in its session, before the
// handler: a chore several routes share.
using RouteStep = void (*)(RouteContext&);

// A PDF or Word document to draw after the route's transaction ended, on the bounded
// document threads: the handler reads what it needs and returns how to draw it. When
// those threads are all taken and as many builds wait as they allow, the request is
// answered 503 with Retry-After (a read changed nothing).
struct DocumentBuild {
    std::function<Reply()> build;
};

// A refusal a route's rules may answer, beyond those of its access (401, 403) and of its
// declared body, query and integer path parameters (422 with the list of errors): a
// sentence in `detail`, or the record `detail` names.
struct RouteRefusal {
    RouteRefusal(Refusal kind, const schemas::RecordSpec* detail = nullptr)
        : kind(kind), detail(detail) {}

    Refusal kind;
    const schemas::RecordSpec* detail;
};

// What a handler returns: a JSON value written with the route's status (through the
// `answer` record when it declares one), a reply it built itself (files, CSV, another
// status), a document to draw, or the rows its `answer_rows` declares.
using Answer = std::variant<Json, Reply, DocumentBuild, schemas::AnswerRows>;
using Handler = std::function<Answer(RouteContext&)>;

// One route. Paths use "{name}" for a path parameter. Declared with designated
// initializers in this order; `access` has no default and `transaction` must be set.
struct RouteSpec {
    Method method = Method::Get;
    std::string path;
    std::string summary;
    Access access;
    Transaction transaction = Transaction::Unset;
    Handler handler;
    const schemas::RecordSpec* body = nullptr;
    BodyKind body_kind = BodyKind::Json;  // with `body`; None without
    std::vector<QueryParam> query = {};
    const schemas::RecordSpec* answer = nullptr;
    bool answer_is_list = false;
    // Set, the handler answers these rows (schemas::AnswerRows), written through the plan
    // of `answer` over them that the route table makes once.
    schemas::RowSource answer_rows = {};
    int status = 200;
    Execution execution = Execution::WorkerPool;
    bool listed = true;  // off for the documentation pages themselves
    RouteStep before_handler = nullptr;
    // A write that must get through on a full disk (an emergency, a new order, freeing
    // space): when the disk is full, a chunk of the space reserve is given back and the
    // request is answered once more from the start.
    bool uses_space_reserve = false;
    // What the API description tells of the route beyond the fields above: the refusals
    // of its rules, the media types of a file answer (in place of JSON), and the path
    // parameters that must be whole numbers.
    std::vector<RouteRefusal> refusals = {};
    std::vector<std::string> file_types = {};
    std::vector<std::string> integer_path = {};
};

// A declared route with its family's prefix and documentation tag.
struct Route : RouteSpec {
    std::string tag;
    // Made by RouteTable::add from `answer` over `answer_rows`.
    std::shared_ptr<const schemas::RowPlan> answer_plan = nullptr;
};

// A WebSocket route. The server checks that the request asks for an upgrade and
// calls `admit` on the event loop before upgrading: it must not block and refuses
// with HttpError. After the upgrade `on_open` runs on a worker thread (it may block);
// `on_close` runs once when the connection ends, whoever ended it.
struct SocketRoute {
    std::string path;
    std::function<void(const Request&)> admit;
    std::function<void(const Request&, const std::shared_ptr<WebSocket>&)> on_open;
    std::function<void(const WebSocket&)> on_close;
};

// Every route of the application in matching order: a request is answered by the
// first route whose method and path match; WebSocket routes come after all others.
class RouteTable {
  public:
    // Throws std::logic_error for a route without transaction kind or handler, or whose
    // answer record cannot be planned over its answer rows.
    void add(Route route);
    void add_socket(SocketRoute route) { socket_routes_.push_back(std::move(route)); }
    const std::vector<Route>& routes() const { return routes_; }
    const std::vector<SocketRoute>& socket_routes() const { return socket_routes_; }

  private:
    std::vector<Route> routes_;
    std::vector<SocketRoute> socket_routes_;
};

// The routes of one family: a common path prefix and documentation tag.
class RouteFamily {
  public:
    RouteFamily(RouteTable& table, std::string prefix, std::string tag)
        : table_(table), prefix_(std::move(prefix)), tag_(std::move(tag)) {}

    void add(RouteSpec spec);
    void add(std::vector<RouteSpec> specs) {
        for (RouteSpec& spec : specs) add(std::move(spec));
    }

  private:
    RouteTable& table_;
    std::string prefix_;
    std::string tag_;
};

}  // namespace teskar::api::http
