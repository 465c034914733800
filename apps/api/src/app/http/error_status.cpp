/*
 * Turns a domain refusal into an HTTP answer in steps: the kind gives the status, the error adds
 * its detail and any headers, and the reply is made from both.
 */
#include "app/http/error_status.hpp"

namespace teskar::api::http {

int status_of(Refusal kind) {
    switch (kind) {
        case Refusal::BadRequest:
            return 400;
        // Both kinds answer 401, but http_error_of() adds the challenge to the first alone, so the
        // status does not tell them apart.
        case Refusal::Unauthenticated:
        case Refusal::BadCredentials:
            return 401;
        case Refusal::Forbidden:
            return 403;
        case Refusal::NotFound:
            return 404;
        case Refusal::Conflict:
            return 409;
        case Refusal::TooLarge:
            return 413;
        case Refusal::UnsupportedType:
            return 415;
        case Refusal::Invalid:
            return 422;
        case Refusal::Failed:
            return 500;
        case Refusal::NotImplemented:
            return 501;
        case Refusal::Unavailable:
            return 503;
        case Refusal::TimedOut:
            return 504;
    }
    // Reached just by a value outside the enumerators; with no default label, a compiler can warn
    // about a kind left out above.
    return 500;
}

HttpError http_error_of(const DomainError& error) {
    HeaderList headers;
    if (error.kind() == Refusal::Unauthenticated)
        headers.emplace_back("WWW-Authenticate", "Bearer");
    return HttpError(status_of(error.kind()), error.detail(), std::move(headers));
}

Reply refusal_reply(const DomainError& error) { return Reply::error(http_error_of(error)); }

}  // namespace teskar::api::http
