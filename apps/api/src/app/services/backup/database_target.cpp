/*
 * Takes database URLs apart without connecting to anything. SQLite paths come from the
 * application's own URL parser, PostgreSQL parts from libpq's, after the driver suffix has been
 * cut from the scheme. Text that cannot be parsed gives an empty optional rather than an
 * exception.
 */
#include "app/services/backup/database_target.hpp"

#include <libpq-fe.h>

#include <memory>
#include <stdexcept>

#include "app/db/database_url.hpp"

namespace teskar::api {

std::string backend_name(db::Dialect dialect) {
    return dialect == db::Dialect::Sqlite ? "sqlite" : "postgresql";
}

std::optional<std::filesystem::path> sqlite_file_path(const std::string& database_url) {
    db::DatabaseTarget target;
    try {
        target = db::parse_database_url(database_url);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
    if (target.dialect != db::Dialect::Sqlite || target.sqlite_path.empty() ||
        target.sqlite_path == ":memory:")
        return std::nullopt;
    // Works on the text of the path alone, so the file need not exist and links are not resolved:
    // "/srv/app/../data/x.db" becomes "/srv/data/x.db".
    return std::filesystem::absolute(target.sqlite_path).lexically_normal();
}

std::string database_location(const std::string& database_url) {
    if (const auto path = sqlite_file_path(database_url)) return path->string();
    return "Managed database server";
}

std::optional<PostgresTarget> parse_postgres_url(const std::string& database_url) {
    const auto marker = database_url.find("://");
    if (marker == std::string::npos) return std::nullopt;
    const std::string scheme = database_url.substr(0, std::min(marker, database_url.find('+')));
    if (scheme != "postgresql" && scheme != "postgres") return std::nullopt;
    // libpq reads its own two scheme names only, without "+driver".
    const std::string plain = scheme + database_url.substr(marker);
    std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> options(
        PQconninfoParse(plain.c_str(), nullptr), &PQconninfoFree);
    if (!options) return std::nullopt;

    PostgresTarget target;
    for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
        // libpq lists every option it knows, with a null value where the URL names none; skipping
        // those keeps an absent password distinct from an empty one.
        if (!option->val) continue;
        const std::string keyword = option->keyword;
        if (keyword == "dbname") target.database = option->val;
        if (keyword == "user") target.user = option->val;
        if (keyword == "password") target.password = option->val;
        if (keyword == "host") target.host = option->val;
        if (keyword == "port") target.port = option->val;
    }
    return target;
}

}  // namespace teskar::api
