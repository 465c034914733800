// Which failures the request frame takes for a full disk: the database's, the file
// system's, and either of them nested in another error; nothing else.
#include "app/platform/out_of_space.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <system_error>

#include "app/db/errors.hpp"

namespace teskar::test {
namespace {

namespace db = api::db;

// The error `raise` throws, wrapped as std::throw_with_nested does when `nested`.
bool out_of_space(const std::function<void()>& raise, bool nested) {
    // The outer handler sees either the raised error itself or a runtime_error that carries it,
    // and puts the same question to both.
    try {
        if (!nested) {
            raise();
        } else {
            try {
                raise();
            } catch (...) {
                // This has to run inside the handler, since it attaches the exception being
                // handled. The new message says nothing of the disk, so the answer can only come
                // from looking into the nested error.
                std::throw_with_nested(std::runtime_error("Could not store the upload"));
            }
        }
    } catch (const std::exception& error) {
        return api::is_out_of_space(error);
    }
    // Reached only when `raise` returned normally; the recorded failure keeps the false below from
    // passing as an expected answer.
    ADD_FAILURE() << "nothing was thrown";
    return false;
}

struct Failure {
    std::string name;
    std::function<void()> raise;
    bool disk_full;
};

TEST(OutOfSpace, FullDisksAreToldApartFromOtherFailures) {
    const std::error_code no_space(ENOSPC, std::generic_category());
    // Neither the number nor the text is enough: ENOSPC in future_category and a plain error
    // reading "disk is full" must both give false, while EDQUOT, a used-up quota, counts as a full
    // disk.
    const Failure failures[] = {
        {"database could not grow", [] { throw db::StorageFullError("database or disk is full"); },
         true},
        {"ENOSPC", [&] { throw std::system_error(no_space, "write"); }, true},
        {"EDQUOT", [] { throw std::system_error(EDQUOT, std::system_category(), "write"); }, true},
        {"file system ENOSPC", [&] { throw std::filesystem::filesystem_error("rename", no_space); },
         true},
        {"other database error", [] { throw db::DatabaseError("no such table"); }, false},
        {"refused constraint", [] { throw db::IntegrityError("UNIQUE constraint failed"); }, false},
        {"permission denied", [] { throw std::system_error(EACCES, std::generic_category()); },
         false},
        {"ENOSPC of another category",
         [] { throw std::system_error(ENOSPC, std::future_category()); }, false},
        {"plain error", [] { throw std::runtime_error("disk is full"); }, false},
    };
    // Nine failures, each bare and nested, make 18 checks; nesting must not change the answer.
    for (const Failure& failure : failures)
        for (const bool nested : {false, true})
            EXPECT_EQ(out_of_space(failure.raise, nested), failure.disk_full)
                << failure.name << (nested ? ", nested" : "");
}

}  // namespace
}  // namespace teskar::test
