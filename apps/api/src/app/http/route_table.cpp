/*
 * Maps each Method to its HTTP name in capitals; a value outside the enumerators falls through to
 * "GET".
 */
#include "app/http/route_table.hpp"

namespace teskar::api::http {

const char* method_name(Method method) {
    switch (method) {
        case Method::Get: return "GET";
        case Method::Post: return "POST";
        case Method::Put: return "PUT";
        case Method::Patch: return "PATCH";
        case Method::Delete: return "DELETE";
    }
    return "GET";
}

}  // namespace teskar::api::http
