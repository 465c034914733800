#pragma once

#include "app/errors.hpp"
#include "app/http/reply.hpp"

namespace teskar::api::http {

// The one mapping of refusal kinds to HTTP statuses.
int status_of(Refusal kind);

// The {"detail": …} answer of a refusal; a missing sign-in carries the bearer challenge.
Reply refusal_reply(const DomainError& error);

}  // namespace teskar::api::http
