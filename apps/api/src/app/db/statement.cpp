#include "app/db/statement.hpp"

#include <soci/soci.h>

#include <ctime>
#include <deque>

#include "app/db/errors.hpp"

namespace teskar::api::db {
namespace {

// Storage for the bound values: the statement keeps references until it runs.
class Bindings {
  public:
    void bind(soci::statement& statement, const Value& value) {
        soci::indicator& indicator = indicators_.emplace_back(soci::i_ok);
        std::visit(
            [&](const auto& item) {
                using T = std::decay_t<decltype(item)>;
                if constexpr (std::is_same_v<T, std::monostate>) {
                    indicator = soci::i_null;
                    statement.exchange(soci::use(texts_.emplace_back(), indicator));
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    statement.exchange(soci::use(integers_.emplace_back(item), indicator));
                } else if constexpr (std::is_same_v<T, bool>) {
                    statement.exchange(soci::use(integers_.emplace_back(item ? 1 : 0), indicator));
                } else if constexpr (std::is_same_v<T, double>) {
                    statement.exchange(soci::use(doubles_.emplace_back(item), indicator));
                } else if constexpr (std::is_same_v<T, std::string>) {
                    statement.exchange(soci::use(texts_.emplace_back(item), indicator));
                } else if constexpr (std::is_same_v<T, DateTime>) {
                    statement.exchange(
                        soci::use(texts_.emplace_back(to_storage_text(item)), indicator));
                } else {
                    statement.exchange(soci::use(texts_.emplace_back(item.dump()), indicator));
                }
            },
            value);
    }

  private:
    std::deque<long long> integers_;
    std::deque<double> doubles_;
    std::deque<std::string> texts_;
    std::deque<soci::indicator> indicators_;
};

std::string tm_text(const std::tm& value) {
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &value);
    return buffer;
}

// The driver's cell as one of null, integer, double, text.
Value cell_at(const soci::row& row, std::size_t index) {
    if (row.get_indicator(index) == soci::i_null) return Value{};
    switch (row.get_properties(index).get_data_type()) {
        case soci::dt_string:
        case soci::dt_xml:
        case soci::dt_blob:
            return Value{row.get<std::string>(index)};
        case soci::dt_integer:
            return Value{static_cast<std::int64_t>(row.get<int>(index))};
        case soci::dt_long_long:
            return Value{static_cast<std::int64_t>(row.get<long long>(index))};
        case soci::dt_unsigned_long_long:
            return Value{static_cast<std::int64_t>(row.get<unsigned long long>(index))};
        case soci::dt_double:
            return Value{row.get<double>(index)};
        case soci::dt_date:
            return Value{tm_text(row.get<std::tm>(index))};
    }
    throw DatabaseError("Unsupported column type in result column " + std::to_string(index));
}

}  // namespace

ResultSet run_query(soci::session& connection, const std::string& sql,
                    const std::vector<Value>& params) {
    try {
        soci::row row;
        soci::statement statement(connection);
        Bindings bindings;
        statement.exchange(soci::into(row));
        for (const Value& param : params) bindings.bind(statement, param);
        statement.alloc();
        statement.prepare(sql);
        statement.define_and_bind();
        ResultSet result;
        for (bool got = statement.execute(true); got; got = statement.fetch()) {
            if (result.columns.empty())
                for (std::size_t i = 0; i < row.size(); ++i)
                    result.columns.push_back(row.get_properties(i).get_name());
            std::vector<Value>& cells = result.rows.emplace_back();
            cells.reserve(row.size());
            for (std::size_t i = 0; i < row.size(); ++i) cells.push_back(cell_at(row, i));
        }
        return result;
    } catch (...) {
        rethrow_as_database_error(sql);
    }
}

long long run_command(soci::session& connection, const std::string& sql,
                      const std::vector<Value>& params) {
    try {
        soci::statement statement(connection);
        Bindings bindings;
        for (const Value& param : params) bindings.bind(statement, param);
        statement.alloc();
        statement.prepare(sql);
        statement.define_and_bind();
        statement.execute(true);
        return statement.get_affected_rows();
    } catch (...) {
        rethrow_as_database_error(sql);
    }
}

}  // namespace teskar::api::db
