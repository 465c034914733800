/*
 * Makes a public identifier from a prefix, the date of a moment and four random bytes.
 */
#include "app/services/identifiers.hpp"

#include "app/datetime.hpp"
#include "app/platform/secure_random.hpp"

namespace teskar::api {

std::string public_id(std::string_view prefix, DateTime now) {
    const std::string stamp = to_storage_text(now);  // YYYY-MM-DD HH:MM:SS.ffffff
    std::string hex = hex_encode(secure_random_bytes(4));
    for (char& c : hex)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    std::string id(prefix);
    id += '-';
    // Skips the dashes of the stamp: "2024-03-09" gives "2024", "03" and "09", joined as 20240309.
    id += stamp.substr(0, 4) + stamp.substr(5, 2) + stamp.substr(8, 2);
    id += '-';
    id += hex;
    return id;
}

}  // namespace teskar::api
