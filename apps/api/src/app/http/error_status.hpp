#pragma once

#include "app/errors.hpp"
#include "app/http/reply.hpp"

namespace teskar::api::http {

// The one mapping of refusal kinds to HTTP statuses.
int status_of(Refusal kind);

// A refusal as the HTTP layer answers it; a missing sign-in carries the bearer challenge.
HttpError http_error_of(const DomainError& error);

// The {"detail": …} answer of a refusal.
Reply refusal_reply(const DomainError& error);

}  // namespace teskar::api::http
