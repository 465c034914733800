#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app_context.hpp"
#include "app/db/session.hpp"
#include "app/http/query.hpp"
#include "app/http/request.hpp"
#include "app/http/route.hpp"
#include "app/models/user.hpp"
#include "app/schemas/validation.hpp"

namespace teskar::api::http {

// What a handler receives: the service's shared parts, the request, the session of
// the route's transaction kind, and what the frame already checked (the signed-in
// user, the body, the query).
class RouteContext {
  public:
    RouteContext(const AppContext& app, const Request& request, db::Session& session,
                 std::optional<User> user, std::optional<schemas::Record> body, QueryValues query)
        : app(app),
          request(request),
          session(session),
          user_(std::move(user)),
          body_(std::move(body)),
          query_(std::move(query)) {}

    const AppContext& app;
    const Request& request;
    db::Session& session;

    // The signed-in user; a public route has none (std::logic_error).
    const User& user() const;
    // The validated body; a route without a body record has none (std::logic_error).
    const schemas::Record& body() const;
    const QueryValues& query() const { return query_; }
    // A path parameter of the route, as text or as a whole number (422 otherwise).
    std::string path(std::string_view name) const { return request.path_param(name); }
    std::int64_t path_integer(std::string_view name) const { return integer_path(request, name); }

    DateTime now() const { return app.clock.now(); }
    // Runs `work` after the route's commit, in order; never after a rollback.
    void after_commit(std::function<void()> work) { session.after_commit(std::move(work)); }
    // Commits what the route wrote so far (running its after-commit work), makes the
    // session's next statement begin a transaction of `next`, then answers `work()`:
    // for slow work (hashing, mail, documents) that must hold no transaction.
    template <class Work>
    auto between_transactions(db::TransactionMode next, Work&& work) {
        session.commit();
        session.switch_mode(next);
        return work();
    }
    // Sends `event` to every socket after the route's commit, in order with the other
    // after_commit work; never after a rollback.
    void broadcast_after_commit(Json event);
    // Runs `work` once the answer is sent (so after the commit and its after_commit
    // work), on the threads of `lane`: for waiting on a mail or push server, and what
    // must follow it, without holding up the answer or a request worker. Work queued
    // again runs after the earlier, on the lane of the first. Never after a refusal.
    void after_answer(DeliveryLane lane, std::function<void()> work) {
        if (after_answer_.empty()) after_answer_lane_ = lane;
        after_answer_.push_back(std::move(work));
    }
    // The work queued with after_answer, in order, and its lane; taken by the frame.
    std::vector<std::function<void()>> take_after_answer_work() {
        return std::exchange(after_answer_, {});
    }
    DeliveryLane after_answer_lane() const { return after_answer_lane_; }

  private:
    std::optional<User> user_;
    std::optional<schemas::Record> body_;
    QueryValues query_;
    std::vector<std::function<void()>> after_answer_;
    DeliveryLane after_answer_lane_ = DeliveryLane::Mail;
};

}  // namespace teskar::api::http
