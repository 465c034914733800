#include "app/db/database_url.hpp"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

namespace teskar::api::db {
namespace {

// "scheme" of "scheme+driver://…", lower-cased; empty without "://".
std::string url_scheme(const std::string& url) {
    const auto end = url.find("://");
    if (end == std::string::npos) return {};
    std::string scheme = url.substr(0, std::min(end, url.find('+')));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

// Key/value connection text: the PostgreSQL driver of the SQL library reads no URLs.
std::string keyword_form(const std::string& uri) {
    char* error = nullptr;
    std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> options(
        PQconninfoParse(uri.c_str(), &error), &PQconninfoFree);
    if (!options) {
        std::string reason = error ? error : "not a PostgreSQL address";
        if (error) PQfreemem(error);
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' '))
            reason.pop_back();
        throw std::invalid_argument("DATABASE_URL is not a valid PostgreSQL address: " + reason);
    }
    std::string text;
    bool has_encoding = false;
    for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
        if (!option->val) continue;
        std::string quoted = "'";
        for (const char c : std::string(option->val)) {
            if (c == '\'' || c == '\\') quoted += '\\';
            quoted += c;
        }
        quoted += "'";
        if (!text.empty()) text += ' ';
        text += std::string(option->keyword) + "=" + quoted;
        has_encoding = has_encoding || std::string(option->keyword) == "client_encoding";
    }
    // Text goes in and out as UTF-8 whatever the server's locale.
    if (!has_encoding) text += " client_encoding='UTF8'";
    return text;
}

}  // namespace

DatabaseTarget parse_database_url(const std::string& url) {
    const std::string scheme = url_scheme(url);
    DatabaseTarget target;
    if (scheme == "sqlite") {
        const auto start = url.find("://") + 3;
        // "sqlite:///x" names x; "sqlite://" alone is a memory database.
        if (url.size() > start && url[start] != '/')
            throw std::invalid_argument(
                "DATABASE_URL for SQLite must start with sqlite:/// (three slashes): " + url);
        target.dialect = Dialect::Sqlite;
        target.sqlite_path = url.size() > start ? url.substr(start + 1) : std::string();
        if (target.sqlite_path.find('"') != std::string::npos)
            throw std::invalid_argument(
                "DATABASE_URL: an SQLite path with a double quote is not supported");
        const std::string file = target.sqlite_path.empty() ? ":memory:" : target.sqlite_path;
        target.connect_string = "db=\"" + file + "\"";
        return target;
    }
    if (scheme == "postgresql" || scheme == "postgres") {
        target.dialect = Dialect::Postgresql;
        // The driver accepts only its own two scheme names, without "+driver".
        const std::string plain = scheme + url.substr(url.find("://"));
        target.connect_string = keyword_form(plain);
        return target;
    }
    // The rest of the address is not shown: it may hold a password.
    throw std::invalid_argument(
        "DATABASE_URL must begin with sqlite:/// or postgresql:// (its scheme is '" + scheme +
        "')");
}

}  // namespace teskar::api::db
