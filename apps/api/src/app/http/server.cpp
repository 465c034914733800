#include "app/http/server.hpp"

#include <asio/post.hpp>
#include <asio/signal_set.hpp>
#include <condition_variable>
#include <mutex>
#include <restinio/all.hpp>
#include <restinio/websocket/websocket.hpp>
#include <thread>

#include "app/bounded_pool.hpp"
#include "app/http/connection_context.hpp"
#include "app/http/connection_registry.hpp"
#include "app/http/delivery_lanes.hpp"
#include "app/http/head_rules.hpp"
#include "app/http/listener.hpp"
#include "app/http/message_limits.hpp"
#include "app/http/request_filters.hpp"
#include "app/http/request_workers.hpp"
#include "app/http/route_frame.hpp"
#include "app/http/server_traits.hpp"
#include "app/http/socket_connection.hpp"
#include "app/http/status_text.hpp"
#include "app/logging.hpp"
#include "app/platform/error_trace.hpp"
#include "app/platform/heap_settings.hpp"
#include "app/platform/heap_trimmer.hpp"
#include "app/platform/open_file_limit.hpp"
#include "app/text.hpp"

namespace teskar::api::http {
namespace {

using Traits = ServerTraits;

// Requests of one connection read ahead of their answers; past this the connection is
// read again only as answers are written.
constexpr std::size_t kMaxPipelinedRequests = 16;

// A request whose client keeps sending, never stopping long enough for a deadline of
// ClientBounds, is read for at most this long (an upload of 51 MiB at 15 KiB/s).
constexpr auto kRequestReadLimit = std::chrono::hours(1);

std::optional<std::string_view> header_value(const restinio::request_handle_t& req,
                                             std::string_view name) {
    if (const auto* value = req->header().try_get_field(name)) return std::string_view(*value);
    return std::nullopt;
}

// Once an answer is written whole, its connection has one answer less to write.
void answer_written(const asio::error_code& error) {
    if (error) return;
    if (ConnectionContext* connection = current_connection();
        connection && connection->answers_pending > 0) {
        --connection->answers_pending;
        answer_done(*connection);
    }
}

// The answer's head: status line and headers, the body's length left to the caller.
template <class Output>
restinio::response_builder_t<Output> answer_head(const restinio::request_handle_t& req,
                                                 const Reply& reply, const HeaderList& extra,
                                                 bool close_connection) {
    auto response = req->template create_response<Output>(restinio::http_status_line_t{
        restinio::http_status_code_t{static_cast<std::uint16_t>(reply.status)},
        status_text(reply.status)});
    if (!reply.content_type.empty())
        response.append_header(restinio::http_field::content_type, reply.content_type);
    for (const auto& [name, value] : reply.headers) response.append_header(name, value);
    for (const auto& [name, value] : extra) response.append_header(name, value);
    if (close_connection) response.connection_close();
    return response;
}

// The connection's strand when an answer must wait there until the handler making it
// has returned; nothing when it is handed over at once. RESTinio reads the next
// pipelined request once a handler returns, and an answer written from inside a handler
// while the connection's table of pipelined requests is full makes it read once more
// after that answer is written, the table still full: the connection ends, the requests
// read unanswered. Below the bound (the common case), and when it closes the connection
// (nothing more is to be read), the answer is written at once.
std::optional<Traits::strand_t> later_on(restinio::request_t& req, bool close_connection) {
    const ConnectionContext* connection = current_connection();
    if (close_connection || !connection || connection->answers_pending < kMaxPipelinedRequests)
        return std::nullopt;
    using Connection = restinio::impl::connection_t<Traits>;
    return static_cast<Connection&>(*restinio::impl::access_req_connection(req)).get_executor();
}

// Answers made on other threads RESTinio itself passes to the connection's strand.
template <class Response>
void hand_over(std::optional<Traits::strand_t> later, Response response) {
    if (!later) {
        response.done(answer_written);
        return;
    }
    asio::post(*later,
               [response = std::move(response)]() mutable { response.done(answer_written); });
}

// `close_connection`: the connection ends after this answer (the rest of what the
// client sent is not read). A HEAD request gets the head of the answer a GET would,
// Content-Length included, without its body.
void send(const restinio::request_handle_t& req, Reply reply, const HeaderList& extra,
          bool close_connection = false) {
    std::optional<restinio::sendfile_t> file;
    if (reply.file) {
        try {
            file = restinio::sendfile(reply.file->string());
        } catch (const std::exception&) {
            // Gone since the handler found it.
            return send(req, Reply::error(HttpError(404, "Not Found")), extra, close_connection);
        }
    }
    // Found before the answer is made: the answer takes the request's connection.
    std::optional<Traits::strand_t> later = later_on(*req, close_connection);
    if (req->header().method() == restinio::http_method_head()) {
        auto response =
            answer_head<restinio::user_controlled_output_t>(req, reply, extra, close_connection);
        response.set_content_length(file ? file->size() : reply.body.size());
        return hand_over(std::move(later), std::move(response));
    }
    auto response =
        answer_head<restinio::restinio_controlled_output_t>(req, reply, extra, close_connection);
    if (file) {
        response.set_body(std::move(*file));
    } else {
        response.set_body(std::move(reply.body));
    }
    hand_over(std::move(later), std::move(response));
}

Reply error_reply(int status, const char* detail) {
    return Reply::error(HttpError(status, detail));
}

constexpr const char* kBadPath = "The URL path is not valid percent-encoded UTF-8 text";

// A path segment as the route reads it. Every character RFC 3986 allows in a segment
// ("'", "=", "@", ...) stands for itself; a broken escape, a character outside that set
// or bytes that are not UTF-8 are refused.
std::string path_parameter(std::string_view raw) {
    auto decoded =
        restinio::utils::try_unescape_percent_encoding<restinio::utils::relaxed_unescape_traits>(
            raw);
    if (!decoded) throw HttpError(400, kBadPath);
    return std::move(*decoded);
}

// The plain request value handlers see, from the wire. Throws HttpError for a path or
// query that cannot be decoded.
Request request_value(const restinio::request_handle_t& req, const PathParameters& parameters) {
    Request request;
    request.method = req->header().method().c_str();
    request.path = std::string(req->header().path());
    request.query_parameters = parse_query_string(req->header().query());
    request.headers.reserve(req->header().fields_count());
    for (const auto& field : req->header())
        request.headers.emplace_back(field.name(), field.value());
    for (const auto& [name, value] : parameters)
        request.path_parameters.emplace(name, path_parameter(value));
    request.body = req->body();
    return request;
}

// Sign-ins and documents wait for a thread at most this long when the queue is full.
constexpr const char* kBusyRetryAfterSeconds = "1";
constexpr const char* kSignInsBusy =
    "The service is busy signing in other users. Try again shortly.";
constexpr const char* kDocumentsBusy =
    "The service is busy building other documents. Try again shortly.";

Reply busy_reply(const char* detail) {
    return Reply::error(HttpError(503, detail, {{"Retry-After", kBusyRetryAfterSeconds}}));
}

// How long a give-back of the heap may hold the request workers of a service at rest.
constexpr std::chrono::milliseconds kHeapGiveBackWithin{50};

// The only WebSocket protocol version there is (RFC 6455).
constexpr const char* kWebSocketVersion = "13";

bool asks_for_websocket(const restinio::request_handle_t& req) {
    const auto upgrade = header_value(req, "Upgrade");
    return req->header().connection() == restinio::http_connection_header_t::upgrade && upgrade &&
           restinio::impl::is_equal_caseless(*upgrade, "websocket");
}

// Runs handlers on the worker pool and writes their answers in one place.
class Dispatcher {
  public:
    Dispatcher(const AppContext& app, const RouteIndex& routes, std::size_t workers,
               const LaneSizes& lanes, std::vector<std::string> cors_origins,
               asio::io_context& loop, SocketRegistry& sockets)
        : app_(app),
          routes_(routes),
          workers_(workers),
          lanes_(lanes),
          cors_(std::move(cors_origins)),
          loop_(loop),
          sockets_(sockets),
          reads_on_loop_(reads_without_waiting(app)),
          heap_trimmer_([this, workers] {
              give_back_freed_heap(
                  [this](std::function<void()> job) { workers_.post(std::move(job)); }, workers,
                  kHeapGiveBackWithin);
          }),
          log_(get_logger("teskar.http")) {}

    const CorsPolicy& cors() const { return cors_; }

    // Answers the request by its route: 400 for a path that does not decode, 405 with
    // Allow for a known path taking another method, 404 for any other.
    restinio::request_handling_status_t route(const restinio::request_handle_t& req) {
        RouteIndex::Match match =
            routes_.find(req->header().method().c_str(), req->header().path());
        if (!match.decodable) return refuse(req, 400, kBadPath);
        if (match.route) return dispatch(*match.route, std::move(match.parameters), req);
        if (match.socket) return open_socket(*match.socket, match.parameters, req);
        if (match.known_path) return refuse_method(req);
        return refuse(req, 404, "Not Found");
    }

    // Answers what was received, then delivers every mail and push still queued (each
    // waits up to its own time-outs).
    void stop() {
        heap_trimmer_.stop();
        workers_.join();
        {
            // Lent jobs may still hand the work after their answers to the lanes.
            std::unique_lock lock(lent_mutex_);
            lent_done_.wait(lock, [this] { return lent_ == 0; });
        }
        lanes_.join();
    }

  private:
    restinio::request_handling_status_t dispatch(const Route& route, PathParameters parameters,
                                                 const restinio::request_handle_t& req) {
        heap_trimmer_.note_request();
        // Where a read on the loop would wait, the workers answer it from the start.
        if (route.execution == Execution::EventLoopRead && reads_on_loop_) {
            if (auto framed = answer(route, req, parameters, Waiting::Never)) {
                deliver(req, std::move(*framed));
                return restinio::request_accepted();
            }
        }
        auto respond = [this, &route, req, parameters = std::move(parameters)] {
            deliver(req, *answer(route, req, parameters, Waiting::Allowed));
        };
        switch (route.execution) {
            case Execution::EventLoop:
                respond();
                break;
            case Execution::WorkerPool:
            case Execution::EventLoopRead:
                workers_.post(std::move(respond));
                break;
            case Execution::MailDelivery:
                wait_on(DeliveryLane::Mail, std::move(respond));
                break;
            case Execution::PushDelivery:
                wait_on(DeliveryLane::Push, std::move(respond));
                break;
            case Execution::Hashing:
                if (!lend(app_.hashing, std::move(respond)))
                    send(req, busy_reply(kSignInsBusy),
                         cors_.response_headers(header_value(req, "Origin")));
                break;
        }
        return restinio::request_accepted();
    }

    restinio::request_handling_status_t refuse(const restinio::request_handle_t& req, int status,
                                               const char* detail) {
        send(req, error_reply(status, detail), cors_.response_headers(header_value(req, "Origin")));
        return restinio::request_accepted();
    }

    restinio::request_handling_status_t refuse_method(const restinio::request_handle_t& req) {
        send(req, Reply::error(method_not_allowed(routes_, req->header().path())),
             cors_.response_headers(header_value(req, "Origin")));
        return restinio::request_accepted();
    }

    // Upgrades on the event loop (RESTinio needs it there), then opens the socket on
    // the worker pool, where the route may block (and refuse it); only then are the
    // peer's frames read, so that a refused socket costs nothing of what it sends.
    restinio::request_handling_status_t open_socket(const SocketRoute& route,
                                                    const PathParameters& parameters,
                                                    const restinio::request_handle_t& req) {
        if (!asks_for_websocket(req)) return refuse(req, 400, "Expected a WebSocket upgrade");
        if (const auto version = header_value(req, "Sec-WebSocket-Version");
            !version || trim(*version) != kWebSocketVersion) {
            send(req,
                 Reply::error(HttpError(426, "Unsupported WebSocket version: use version 13",
                                        {{"Sec-WebSocket-Version", kWebSocketVersion}})),
                 cors_.response_headers(header_value(req, "Origin")));
            return restinio::request_accepted();
        }
        std::shared_ptr<Request> request;
        try {
            request = std::make_shared<Request>(request_value(req, parameters));
            if (route.admit) route.admit(*request);
        } catch (const HttpError& error) {
            send(req, Reply::error(error), cors_.response_headers(header_value(req, "Origin")));
            return restinio::request_accepted();
        } catch (const std::exception&) {
            return refuse(req, 400, "Malformed WebSocket handshake");
        }
        if (!req->header().has_field(restinio::http_field::sec_websocket_key))
            return refuse(req, 400, "Malformed WebSocket handshake");

        if (ConnectionContext* context = current_connection()) context->upgraded();
        auto connection = std::make_shared<SocketConnection>(loop_, route.on_close);
        connection->upgrade(*req);
        sockets_.add(connection);
        workers_.post([this, &route, connection, request] {
            try {
                route.on_open(*request, connection);
            } catch (const std::exception& error) {
                log_->error("Unhandled error while opening a WebSocket on {}\n{}", route.path,
                            describe_error(error));
                connection->close(1011);
            }
            connection->start_reading();
        });
        return restinio::request_accepted();
    }

    // Hands `job` to one of the application's pools, which outlive this server: stop()
    // waits for it. False when the pool's queue is full.
    bool lend(BoundedPool& pool, std::function<void()> job) {
        {
            std::lock_guard lock(lent_mutex_);
            ++lent_;
        }
        const bool posted = pool.try_post([this, job = std::move(job)] {
            const Returned returned{*this};
            job();
        });
        if (!posted) returned();
        return posted;
    }
    struct Returned {
        Dispatcher& dispatcher;
        ~Returned() { dispatcher.returned(); }
    };
    void returned() {
        std::lock_guard lock(lent_mutex_);
        if (--lent_ == 0) lent_done_.notify_all();
    }

    // Draws a document on the document threads, or answers busy at once.
    void draw(const restinio::request_handle_t& req, std::function<Reply()> document) {
        auto job = [this, req, document = std::move(document)] {
            send(req, document(), cors_.response_headers(header_value(req, "Origin")));
        };
        if (!lend(app_.documents, std::move(job)))
            send(req, busy_reply(kDocumentsBusy),
                 cors_.response_headers(header_value(req, "Origin")));
    }

    // A route whose handler waits on a mail or push server, on that server's lane. When
    // as many wait there as the lane allows, the request workers take it, as any route.
    void wait_on(DeliveryLane lane, std::function<void()> respond) {
        if (!lanes_.try_post(lane, respond)) workers_.post(std::move(respond));
    }

    // Sends the reply, or instead of it the document; then hands the e-mails and pushes
    // that follow it to their lane. A full lane leaves them to this thread, the answer
    // already sent (on the event loop, to the request workers): nothing is dropped, and
    // what waits stays bounded by the threads that wait.
    void deliver(const restinio::request_handle_t& req, FramedReply framed) {
        if (framed.document) return draw(req, std::move(framed.document));
        send(req, std::move(framed.reply), cors_.response_headers(header_value(req, "Origin")));
        AfterAnswer& after = framed.after_answer;
        if (!after.work || lanes_.try_post(after.lane, after.work)) return;
        if (loop_.get_executor().running_in_this_thread())
            workers_.post(std::move(after.work));
        else
            after.work();
    }

    enum class Waiting { Allowed, Never };

    // The framed answer; with Waiting::Never nothing where the route would have to wait.
    std::optional<FramedReply> answer(const Route& route, const restinio::request_handle_t& req,
                                      const PathParameters& parameters, Waiting waiting) {
        try {
            Request request = request_value(req, parameters);
            if (waiting == Waiting::Never)
                return run_route_without_waiting(route, app_, std::move(request));
            return run_route_deferred(route, app_, std::move(request));
        } catch (const HttpError& error) {
            return FramedReply{Reply::error(error), {}, {}};
        } catch (const std::exception& error) {
            // Nothing may escape into the worker pool, whose threads it would end.
            log_->error("Unhandled error while reading {} {}\n{}", method_name(route.method),
                        excerpt(req->header().path()), describe_error(error, kExcerptCharacters));
            return FramedReply{Reply::error(HttpError(500, "Internal Server Error")), {}, {}};
        }
    }

    const AppContext& app_;
    const RouteIndex& routes_;
    RequestWorkers workers_;
    DeliveryLanes lanes_;
    CorsPolicy cors_;
    asio::io_context& loop_;
    SocketRegistry& sockets_;
    const bool reads_on_loop_;
    // Gives a burst's heap back once the requests calm down; the workers hold it.
    HeapTrimmer heap_trimmer_;
    std::shared_ptr<spdlog::logger> log_;
    std::mutex lent_mutex_;
    std::condition_variable lent_done_;
    std::size_t lent_ = 0;
};

}  // namespace

// The stop function only posts to the event loop; calling it under the lock keeps
// serve() from returning in between.
void ServerControl::stop() {
    std::lock_guard lock(mutex_);
    stop_requested_ = true;
    if (stop_) stop_();
}

void ServerControl::bind(std::function<void()> stop) {
    std::lock_guard lock(mutex_);
    stop_ = std::move(stop);
    if (stop_requested_) stop_();
}

void ServerControl::unbind() {
    std::lock_guard lock(mutex_);
    stop_ = nullptr;
    stop_requested_ = false;
}

void serve(const RouteTable& routes, const AppContext& app, const ServerOptions& options,
           const std::function<void()>& on_listening, ServerControl* control) {
    // Answers are built on one thread and freed on another: freed memory stays for reuse.
    keep_freed_heap_for_reuse();
    // Before the loop: connections report their end to them until the loop is gone.
    const std::size_t max_connections = options.max_connections
                                            ? options.max_connections
                                            : connection_budget_for(open_file_limit());
    ConnectionBudget budget(max_connections);
    ConnectionRegistry connections(max_connections, options.client_bounds,
                                   options.body_limits.held_bound());
    asio::io_context io;
    SocketRegistry sockets;
    const TrustedHostFilter hosts(options.trusted_hosts);
    const HeadRules head_rules(routes, options.body_limits, {hosts, app.tokens, app.clock});
    Dispatcher dispatcher(app, head_rules.routes(), options.worker_threads, options.delivery_lanes,
                          options.cors_origins, io, sockets);

    // Requests over a limit or refused from their head are answered and their connection
    // ends with a lingering close: the rest of what they sent is read and dropped.
    auto limits_filter = [](const restinio::request_handle_t& req) {
        ConnectionContext* connection = current_connection();
        if (connection) ++connection->answers_pending;
        const auto refusal = message_refusal(req);
        if (!refusal) return restinio::request_not_handled();
        if (connection) connection->linger_after_answer = true;
        send(req, Reply::error(*refusal), {}, true);
        return restinio::request_accepted();
    };
    auto host_filter = [&hosts](const restinio::request_handle_t& req) {
        if (hosts.accepts(header_value(req, "Host"))) return restinio::request_not_handled();
        send(req, error_reply(400, "Invalid host header"), {});
        return restinio::request_accepted();
    };
    auto cors_filter = [&dispatcher](const restinio::request_handle_t& req) {
        const auto origin = header_value(req, "Origin");
        const bool preflight = req->header().method() == restinio::http_method_options() &&
                               origin && header_value(req, "Access-Control-Request-Method");
        if (!preflight) return restinio::request_not_handled();
        if (!dispatcher.cors().allows(*origin)) {
            send(req, error_reply(400, "Disallowed CORS origin"), {});
        } else {
            Reply ok{200, "text/plain; charset=utf-8", "OK", {}};
            send(req, ok,
                 dispatcher.cors().preflight_headers(
                     *origin, header_value(req, "Access-Control-Request-Headers")));
        }
        return restinio::request_accepted();
    };
    auto route = [&dispatcher](const restinio::request_handle_t& req) {
        return dispatcher.route(req);
    };

    MessageLimits limits;
    limits.max_body_bytes = options.body_limits.largest();
    Listener listener(io, budget, connections, head_rules,
                      restinio::server_settings_t<Traits>{}
                          .incoming_http_msg_limits(parser_limits(limits))
                          .max_pipelined_requests(kMaxPipelinedRequests)
                          // Answers to pipelined requests are written one after another:
                          // Nagle's algorithm held each back for the client's delayed ACK.
                          .socket_options_setter([](restinio::socket_options_t& socket) {
                              asio::error_code ignored;
                              socket.set_option(asio::ip::tcp::no_delay(true), ignored);
                          })
                          // The registry's deadlines bound a client's reading; this only
                          // ends a request that is read, slowly, for longer.
                          .read_next_http_message_timelimit(kRequestReadLimit)
                          // Backups and exports may work for minutes before answering.
                          .handle_request_timeout(std::chrono::minutes(15))
                          .write_http_response_timelimit(std::chrono::minutes(5))
                          .request_handler(limits_filter, host_filter, cors_filter, route));
    listener.open(options.host, options.port);
    ConnectionWatch watch(io, connections);
    watch.start();
    if (on_listening) on_listening();

    auto stop_server = [&] {
        listener.close();
        io.stop();
    };
    asio::signal_set stop_signals(io, SIGINT, SIGTERM);
    stop_signals.async_wait([&](const asio::error_code& error, int) {
        if (!error) stop_server();
    });
    if (control) control->bind([&] { asio::post(io, stop_server); });

    std::vector<std::thread> loop_threads;
    for (std::size_t i = 1; i < options.io_threads; ++i)
        loop_threads.emplace_back([&] { io.run(); });
    io.run();
    io.stop();
    for (auto& thread : loop_threads) thread.join();
    if (control) control->unbind();
    dispatcher.stop();
    sockets.detach_all();
}

}  // namespace teskar::api::http
