#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/http/reply.hpp"
#include "app/http/request.hpp"
#include "app/http/web_socket.hpp"

namespace teskar::api::schemas {
struct RecordSpec;
}

namespace teskar::api::http {

enum class Method { Get, Post, Put, Patch, Delete };

const char* method_name(Method method);

using Handler = std::function<Reply(Request&)>;

// What the API description says about a route besides its method and path. The
// records are the declarations the route validates its body with and writes its
// answer from; they must outlive the route table.
struct RouteDocs {
    std::string summary;
    const schemas::RecordSpec* body = nullptr;
    const schemas::RecordSpec* answer = nullptr;
    bool answer_is_list = false;
    int success_status = 200;
    // Off for the documentation pages themselves.
    bool listed = true;
};

// Where a handler runs: on the worker pool (it may block: database, disk, mail), or on
// the event loop for a handler that answers from memory at once.
enum class Execution { WorkerPool, EventLoop };

// One route: paths use "{name}" for a path parameter.
struct Route {
    Method method;
    std::string path;
    std::string tag;
    RouteDocs docs;
    Handler handler;
    Execution execution = Execution::WorkerPool;
};

// A WebSocket route. The server checks that the request asks for an upgrade and
// calls `admit` on the event loop before upgrading: it must not block and refuses
// with HttpError. After the upgrade `on_open` runs on a worker thread (it may block);
// `on_close` runs once when the connection ends, whoever ended it.
struct SocketRoute {
    std::string path;
    std::function<void(Request&)> admit;
    std::function<void(Request&, const std::shared_ptr<WebSocket>&)> on_open;
    std::function<void(const WebSocket&)> on_close;
};

// Every route of the application in matching order: a request is answered by the
// first route whose method and path match; WebSocket routes come after all others.
class RouteTable {
  public:
    void add(Route route) { routes_.push_back(std::move(route)); }
    void add_socket(SocketRoute route) { socket_routes_.push_back(std::move(route)); }
    const std::vector<Route>& routes() const { return routes_; }
    const std::vector<SocketRoute>& socket_routes() const { return socket_routes_; }

  private:
    std::vector<Route> routes_;
    std::vector<SocketRoute> socket_routes_;
};

// The routes of one family: a common path prefix and documentation tag.
class RouteGroup {
  public:
    RouteGroup(RouteTable& table, std::string prefix, std::string tag)
        : table_(table), prefix_(std::move(prefix)), tag_(std::move(tag)) {}

    void add(Method method, const std::string& path, RouteDocs docs, Handler handler,
             Execution execution = Execution::WorkerPool) {
        table_.add({method, prefix_ + path, tag_, std::move(docs), std::move(handler), execution});
    }
    void get(const std::string& path, RouteDocs docs, Handler handler,
             Execution execution = Execution::WorkerPool) {
        add(Method::Get, path, std::move(docs), std::move(handler), execution);
    }
    void post(const std::string& path, RouteDocs docs, Handler handler,
              Execution execution = Execution::WorkerPool) {
        add(Method::Post, path, std::move(docs), std::move(handler), execution);
    }
    void put(const std::string& path, RouteDocs docs, Handler handler,
             Execution execution = Execution::WorkerPool) {
        add(Method::Put, path, std::move(docs), std::move(handler), execution);
    }
    void patch(const std::string& path, RouteDocs docs, Handler handler,
               Execution execution = Execution::WorkerPool) {
        add(Method::Patch, path, std::move(docs), std::move(handler), execution);
    }
    void del(const std::string& path, RouteDocs docs, Handler handler,
             Execution execution = Execution::WorkerPool) {
        add(Method::Delete, path, std::move(docs), std::move(handler), execution);
    }

  private:
    RouteTable& table_;
    std::string prefix_;
    std::string tag_;
};

}  // namespace teskar::api::http
