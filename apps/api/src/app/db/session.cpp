#include "app/db/session.hpp"

#include <utility>

#include "app/db/errors.hpp"

namespace teskar::api::db {

Session::Session() : Session(engine()) {}

Session::Session(Engine& engine) : engine_(&engine) {}

Session::Session(Session&& other) noexcept
    : engine_(other.engine_),
      connection_(std::move(other.connection_)),
      in_transaction_(std::exchange(other.in_transaction_, false)) {
    other.connection_.reset();
}

Session& Session::operator=(Session&& other) noexcept {
    if (this != &other) {
        rollback();
        engine_ = other.engine_;
        connection_ = std::move(other.connection_);
        other.connection_.reset();
        in_transaction_ = std::exchange(other.in_transaction_, false);
    }
    return *this;
}

Session::~Session() { rollback(); }

soci::session& Session::connection_in_transaction() {
    if (!connection_) connection_.emplace(engine_->connect());
    soci::session& connection = connection_->session();
    if (!in_transaction_) {
        run_command(connection, dialect() == Dialect::Sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
        in_transaction_ = true;
    }
    return connection;
}

void Session::end_transaction(const char* sql) {
    if (!in_transaction_) return;
    run_command(connection_->session(), sql);
    in_transaction_ = false;
}

void Session::commit() { end_transaction("COMMIT"); }

void Session::rollback() {
    try {
        end_transaction("ROLLBACK");
    } catch (const std::exception&) {
        // A connection that cannot roll back is in an unknown state: close it.
        in_transaction_ = false;
        if (connection_) connection_->discard();
        connection_.reset();
    }
}

long long Session::execute(const std::string& sql, const std::vector<Value>& params) {
    return run_command(connection_in_transaction(), sql, params);
}

ResultSet Session::select(const std::string& sql, const std::vector<Value>& params) {
    return run_query(connection_in_transaction(), sql, params);
}

ResultSet Session::select(const SqlFragment& statement) {
    return select(numbered_placeholders(statement.text), statement.params);
}

long long Session::execute(const SqlFragment& statement) {
    return execute(numbered_placeholders(statement.text), statement.params);
}

}  // namespace teskar::api::db
