#pragma once

#include <cstddef>
#include <string>

#include "platform/result.h"

namespace teskar::desktop {

// Decompresses one complete Brotli stream (RFC 7932) whose output has `decompressed_size` bytes.
Result<std::string> decompress_brotli(const unsigned char* bytes, std::size_t size,
                                      std::size_t decompressed_size);

}  // namespace teskar::desktop
