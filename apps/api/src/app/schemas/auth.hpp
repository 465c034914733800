#pragma once

#include "app/schemas/field.hpp"

namespace teskar::api::schemas {

extern const RecordSpec LoginRequest;       // body of POST /auth/login
extern const RecordSpec PasswordGrantForm;  // form of POST /auth/token
extern const RecordSpec TokenResponse;      // answer of the sign-in routes

}  // namespace teskar::api::schemas
