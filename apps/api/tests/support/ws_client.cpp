/*
 * Runs WebSocket clients for tests on one background event loop while the test thread blocks on
 * results. Connecting and upgrading happen synchronously on the caller's thread; afterwards reads,
 * writes, pings and closing are posted to the loop. Handlers there store texts, pongs and the
 * close code under a mutex and signal a condition variable, on which the waiting methods sleep
 * with a timeout. The loop must outlive its clients, because even their destructor posts to it.
 */
#include "support/ws_client.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <stdexcept>

namespace teskar::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

WsLoop::WsLoop() : context_(std::make_unique<asio::io_context>()) {
    // Without this guard run() would return as soon as it found no work, so it must exist before
    // the thread starts.
    work_ = std::make_shared<asio::executor_work_guard<asio::io_context::executor_type>>(
        context_->get_executor());
    thread_ = std::thread([this] { context_->run(); });
}

WsLoop::~WsLoop() {
    work_.reset();
    // Stopping makes run() return even while reads are pending; the join must finish before the
    // context is destroyed.
    context_->stop();
    thread_.join();
}

namespace {

tcp::socket connect_socket(asio::io_context& context, int port) {
    tcp::socket socket(context);
    socket.connect(
        tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
    return socket;
}

}  // namespace

// Written by hand: Beast's handshake keeps no response it declined.
int handshake_status(int port, const std::string& target) {
    // A private context suffices, since the calls below are synchronous and nothing needs run().
    asio::io_context context;
    tcp::socket socket = connect_socket(context, port);
    beast::http::request<beast::http::empty_body> request(beast::http::verb::get, target, 11);
    request.set(beast::http::field::host, "127.0.0.1:" + std::to_string(port));
    request.set(beast::http::field::connection, "Upgrade");
    request.set(beast::http::field::upgrade, "websocket");
    // A fixed key is enough here: the accept value computed from it is not checked.
    request.set(beast::http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
    request.set(beast::http::field::sec_websocket_version, "13");
    beast::http::write(socket, request);
    beast::flat_buffer buffer;
    beast::http::response_parser<beast::http::empty_body> parser;
    // Only the header is read, so a body sent with a refusal does not matter.
    beast::http::read_header(socket, buffer, parser);
    return static_cast<int>(parser.get().result_int());
}

// Each pending read or write holds a shared pointer to this object, so it can outlive the WsClient
// until its last handler has run.
struct WsClient::Impl : std::enable_shared_from_this<Impl> {
    Impl(asio::io_context& context, int port, TextHandler handler, bool keep)
        : stream(connect_socket(context, port)), on_text(std::move(handler)), keep_texts(keep) {}

    void read_next() {
        stream.async_read(buffer,
                          [self = shared_from_this()](beast::error_code error, std::size_t) {
                              self->after_read(error);
                          });
    }

    void after_read(const beast::error_code& error) {
        // Held while on_text runs, and the mutex is not recursive: the handler must not call
        // next_text, texts_received or another method that locks on the same client. Calling
        // send_text is fine, as it only posts.
        std::lock_guard lock(mutex);
        if (error) {
            // The peer's code exists only after a close handshake; other errors, such as a dropped
            // connection, give -1. No further read is started, so this is set once.
            close_code =
                error == websocket::error::closed ? static_cast<int>(stream.reason().code) : -1;
            changed.notify_all();
            return;
        }
        // Binary messages are neither counted nor kept, but reading goes on.
        if (stream.got_text()) {
            std::string text = beast::buffers_to_string(buffer.data());
            if (on_text) on_text(text);
            if (keep_texts) texts.push_back(std::move(text));
            ++received;
            changed.notify_all();
        }
        // Without this the next message would be appended to the current one.
        buffer.consume(buffer.size());
        read_next();
    }

    // Beast allows one write at a time, so texts queue here. The front text stays in the queue
    // until its handler runs, because the write refers to its memory; adding at the back of a
    // deque does not move it.
    void write_next() {
        if (writing || outgoing.empty()) return;
        writing = true;
        stream.async_write(asio::buffer(outgoing.front()),
                           [self = shared_from_this()](beast::error_code, std::size_t) {
                               self->outgoing.pop_front();
                               self->writing = false;
                               self->write_next();
                           });
    }

    websocket::stream<tcp::socket> stream;
    beast::flat_buffer buffer;
    TextHandler on_text;
    const bool keep_texts;
    std::deque<std::string> outgoing;  // loop thread only
    bool writing = false;              // loop thread only

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> texts;
    std::deque<std::string> pongs;
    std::size_t received = 0;
    std::optional<int> close_code;
};

WsClient::WsClient(WsLoop& loop, int port, const std::string& target, TextHandler on_text,
                   bool reading, bool keep_texts)
    : impl_(std::make_shared<Impl>(loop.context(), port, std::move(on_text), keep_texts)) {
    // Nothing has been posted for this stream yet, so the handshake cannot collide with the loop
    // thread.
    websocket::response_type response;
    beast::error_code error;
    impl_->stream.handshake(response, "127.0.0.1:" + std::to_string(port), target, error);
    if (error)
        throw std::runtime_error("WebSocket handshake failed with HTTP " +
                                 std::to_string(response.result_int()) + ": " + error.message());
    // Control frames show only while a read runs.
    impl_->stream.control_callback(
        [weak = std::weak_ptr(impl_)](websocket::frame_type kind, beast::string_view payload) {
            // The stream stores this callback and the Impl owns the stream, so a shared pointer
            // here would form a cycle and keep both alive forever.
            auto impl = weak.lock();
            if (!impl || kind != websocket::frame_type::pong) return;
            std::lock_guard lock(impl->mutex);
            impl->pongs.emplace_back(payload);
            impl->changed.notify_all();
        });
    // Posted, so that the first read starts on the loop thread like the ones that follow it.
    if (reading) asio::post(loop.context(), [impl = impl_] { impl->read_next(); });
}

// Does not wait for the loop: on_text may still run briefly afterwards, so whatever it refers to
// must live longer than the client.
WsClient::~WsClient() { kill(); }

// A close wakes the wait early, yet texts queued before it are still handed out first, one per
// call.
std::optional<std::string> WsClient::next_text(std::chrono::milliseconds timeout) {
    std::unique_lock lock(impl_->mutex);
    impl_->changed.wait_for(lock, timeout,
                            [&] { return !impl_->texts.empty() || impl_->close_code; });
    if (impl_->texts.empty()) return std::nullopt;
    std::string text = std::move(impl_->texts.front());
    impl_->texts.pop_front();
    return text;
}

// The code is set by the read handler alone, so a client made without reading waits the full time
// and gets nothing.
std::optional<int> WsClient::wait_for_close(std::chrono::milliseconds timeout) {
    std::unique_lock lock(impl_->mutex);
    impl_->changed.wait_for(lock, timeout, [&] { return impl_->close_code.has_value(); });
    return impl_->close_code;
}

std::size_t WsClient::texts_received() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->received;
}

void WsClient::send_text(const std::string& text) {
    // The text is copied into the handler, since the caller's string may be gone when the loop
    // gets to it.
    asio::post(impl_->stream.get_executor(), [impl = impl_, text] {
        impl->outgoing.push_back(text);
        impl->write_next();
    });
}

// The payload must fit a control frame, which holds at most 125 bytes.
void WsClient::ping(const std::string& payload) {
    asio::post(impl_->stream.get_executor(), [impl = impl_, payload] {
        impl->stream.async_ping(websocket::ping_data(payload), [impl](beast::error_code) {});
    });
}

std::optional<std::string> WsClient::next_pong(std::chrono::milliseconds timeout) {
    std::unique_lock lock(impl_->mutex);
    // Only a pong ends this wait early; a closed connection does not.
    impl_->changed.wait_for(lock, timeout, [&] { return !impl_->pongs.empty(); });
    if (impl_->pongs.empty()) return std::nullopt;
    std::string payload = std::move(impl_->pongs.front());
    impl_->pongs.pop_front();
    return payload;
}

void WsClient::kill() {
    // Closing on the loop avoids touching the socket during another operation. A pending read then
    // fails and records -1; the error of a second close is ignored.
    asio::post(impl_->stream.get_executor(), [impl = impl_] {
        beast::error_code ignored;
        beast::get_lowest_layer(impl->stream).close(ignored);
    });
}

}  // namespace teskar::test
