#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/http/reply.hpp"
#include "app/http/request.hpp"

namespace teskar::api::http {

enum class Method { Get, Post, Put, Patch, Delete };

const char* method_name(Method method);

using Handler = std::function<Reply(Request&)>;

// One route: paths use "{name}" for a path parameter.
struct Route {
    Method method;
    std::string path;
    std::string tag;
    std::string summary;
    Handler handler;
};

// Every route of the application in matching order: a request is answered by the
// first route whose method and path match.
class RouteTable {
public:
    void add(Route route) { routes_.push_back(std::move(route)); }
    const std::vector<Route>& routes() const { return routes_; }

private:
    std::vector<Route> routes_;
};

// The routes of one family: a common path prefix and documentation tag.
class RouteGroup {
public:
    RouteGroup(RouteTable& table, std::string prefix, std::string tag)
        : table_(table), prefix_(std::move(prefix)), tag_(std::move(tag)) {}

    void add(Method method, const std::string& path, std::string summary, Handler handler) {
        table_.add({method, prefix_ + path, tag_, std::move(summary), std::move(handler)});
    }
    void get(const std::string& path, std::string summary, Handler handler) {
        add(Method::Get, path, std::move(summary), std::move(handler));
    }
    void post(const std::string& path, std::string summary, Handler handler) {
        add(Method::Post, path, std::move(summary), std::move(handler));
    }
    void put(const std::string& path, std::string summary, Handler handler) {
        add(Method::Put, path, std::move(summary), std::move(handler));
    }
    void patch(const std::string& path, std::string summary, Handler handler) {
        add(Method::Patch, path, std::move(summary), std::move(handler));
    }
    void del(const std::string& path, std::string summary, Handler handler) {
        add(Method::Delete, path, std::move(summary), std::move(handler));
    }

private:
    RouteTable& table_;
    std::string prefix_;
    std::string tag_;
};

}  // namespace teskar::api::http
