#pragma once

#include <exception>
#include <string>
#include <utility>

#include "app/json.hpp"

namespace teskar::api {

// Why a rule refused: the HTTP layer maps each kind to its status in one place
// (http/error_status.cpp); services never name a status themselves.
enum class Refusal {
    BadRequest,       // 400
    Unauthenticated,  // 401 with the bearer challenge (WWW-Authenticate: Bearer)
    BadCredentials,   // 401 without a challenge: a refused sign-in
    Forbidden,        // 403
    NotFound,         // 404
    Conflict,         // 409
    TooLarge,         // 413
    UnsupportedType,  // 415
    Invalid,          // 422
    Failed,           // 500: the operation could not be done, with a sentence saying why
    NotImplemented,   // 501
    Unavailable,      // 503
    TimedOut,         // 504
};

// A refusal with the `detail` the client receives: a sentence, or a list of error
// objects for validation failures.
class DomainError : public std::exception {
  public:
    DomainError(Refusal kind, Json detail) : kind_(kind), detail_(std::move(detail)) {
        what_ = detail_.is_string() ? detail_.get<std::string>() : detail_.dump();
    }

    Refusal kind() const { return kind_; }
    const Json& detail() const { return detail_; }
    const char* what() const noexcept override { return what_.c_str(); }

  private:
    Refusal kind_;
    Json detail_;
    std::string what_;
};

inline DomainError not_found(std::string detail) { return {Refusal::NotFound, std::move(detail)}; }
inline DomainError conflict(std::string detail) { return {Refusal::Conflict, std::move(detail)}; }
inline DomainError invalid(std::string detail) { return {Refusal::Invalid, std::move(detail)}; }
inline DomainError forbidden(std::string detail) { return {Refusal::Forbidden, std::move(detail)}; }
inline DomainError bad_request(std::string detail) {
    return {Refusal::BadRequest, std::move(detail)};
}

}  // namespace teskar::api
