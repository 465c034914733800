// The baseline of bench/http: RESTinio alone, answering GET /health with the bytes
// teskar-api answers, on as many event-loop threads. Usage: http_bare_server PORT
#include <cstdlib>
#include <iostream>
#include <restinio/all.hpp>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: http_bare_server PORT\n";
        return EXIT_FAILURE;
    }
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[1]));
    const std::string body =
        R"({"status":"ok","service":"Y.M.I.R. FOLM Local Hub API","version":"1.0.0"})";
    restinio::run(restinio::on_thread_pool(2)
                      .address("127.0.0.1")
                      .port(port)
                      .request_handler([&body](const restinio::request_handle_t& req) {
                          if (req->header().path() != "/health")
                              return restinio::request_rejected();
                          return req->create_response()
                              .append_header(restinio::http_field::content_type, "application/json")
                              .set_body(body)
                              .done();
                      }));
    return EXIT_SUCCESS;
}
