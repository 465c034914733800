/*
 * Builds a ZIP archive in memory through libzip and returns its bytes. A buffer source takes the
 * place of a file: the archive is opened on it, the members are added in order, and closing the
 * archive writes the result into the buffer, which is then read back. Guards free the error, the
 * buffer and an unclosed archive when a step throws, and fail() puts libzip's own text into the
 * exception.
 */
#include "app/documents/zip_in_memory.hpp"

#include <zip.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace teskar::api::documents {
namespace {

struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
struct ArchiveDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

[[noreturn]] void fail(const std::string& what, zip_error_t* error) {
    throw std::runtime_error(what + ": " + zip_error_strerror(error));
}

// Frees the error of a failed open.
struct ErrorFini {
    void operator()(zip_error_t* error) const { zip_error_fini(error); }
};

// The bytes the closed archive left in `buffer`.
std::string read_all(zip_source_t* buffer) {
    if (zip_source_open(buffer) != 0) fail("Cannot read the ZIP", zip_source_error(buffer));
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    // A failed tell gives a negative size; it becomes 0 here so that the cast cannot ask for a
    // huge string, and is reported once the source is closed.
    std::string bytes(static_cast<std::size_t>(size < 0 ? 0 : size), '\0');
    const zip_int64_t read = zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
    if (size < 0 || read != size) fail("Cannot read the ZIP", zip_source_error(buffer));
    return bytes;
}

}  // namespace

std::string zip_in_memory(const std::vector<ZipMember>& members) {
    zip_error_t error;
    zip_error_init(&error);
    const std::unique_ptr<zip_error_t, ErrorFini> error_guard(&error);
    const std::unique_ptr<zip_source_t, SourceFree> buffer(
        zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) fail("Cannot create a ZIP", &error);
    std::unique_ptr<zip_t, ArchiveDiscard> archive(
        zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
    if (!archive) fail("Cannot create a ZIP", &error);
    // The archive takes the buffer's reference; this keeps one for reading it back.
    zip_source_keep(buffer.get());

    for (const ZipMember& member : members) {
        // The source refers to the member's bytes without copying them, so `members` must stay
        // unchanged until zip_close has read them.
        zip_source_t* data =
            zip_source_buffer(archive.get(), member.data.data(), member.data.size(), 0);
        const zip_int64_t index =
            data ? zip_file_add(archive.get(), member.name.c_str(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // The archive owns the source only after a successful add; until then it must be freed
            // here.
            zip_source_free(data);
            fail("Cannot add " + member.name + " to the ZIP", zip_get_error(archive.get()));
        }
        if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index),
                                     member.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) != 0)
            fail("Cannot compress " + member.name, zip_get_error(archive.get()));
    }
    if (zip_close(archive.get()) != 0) fail("Cannot write the ZIP", zip_get_error(archive.get()));
    // A successful zip_close has already freed the archive, so the guard must let go or it would
    // discard it a second time.
    archive.release();
    return read_all(buffer.get());
}

}  // namespace teskar::api::documents
