#pragma once

#include "app/schemas/field.hpp"

namespace teskar::api::schemas {

extern const RecordSpec UserOut;               // never the hash, row number or creation time
extern const RecordSpec UserCreate;            // body of POST /users
extern const RecordSpec UserUpdate;            // body of PATCH /users/{username}
extern const RecordSpec PasswordResetRequest;  // body of POST /users/{username}/reset-password

}  // namespace teskar::api::schemas
