/*
 * Maps an HTTP status code to its reason phrase through one switch over fixed texts, with a
 * fallback for codes not listed.
 */
#include "app/http/status_text.hpp"

namespace teskar::api::http {

// The result points to a string literal: it is never null, stays valid for the whole program and
// must not be freed.
const char* status_text(int status) {
    switch (status) {
        case 101:
            return "Switching Protocols";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 202:
            return "Accepted";
        case 204:
            return "No Content";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 409:
            return "Conflict";
        case 413:
            return "Payload Too Large";
        case 414:
            return "URI Too Long";
        case 415:
            return "Unsupported Media Type";
        case 422:
            return "Unprocessable Entity";
        case 426:
            return "Upgrade Required";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        // A code without a case, such as 302, gets this text rather than an error, so a status
        // newly put to use needs its own case above.
        default:
            return "Unknown";
    }
}

}  // namespace teskar::api::http
