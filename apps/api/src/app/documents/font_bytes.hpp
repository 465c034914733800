#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Big-endian numbers as font files store them.
namespace teskar::api::documents {

// A font file that does not hold what its tables promise.
class FontFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads inside `bytes` only: every read past its end throws FontFormatError.
class FontBytes {
  public:
    FontBytes() = default;
    explicit FontBytes(std::string_view bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }
    std::uint16_t u16(std::size_t at) const {
        return static_cast<std::uint16_t>(byte(at, 2) << 8 | byte(at + 1, 1));
    }
    std::int16_t i16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
    std::uint32_t u32(std::size_t at) const {
        return static_cast<std::uint32_t>(u16(at)) << 16 | u16(at + 2);
    }
    // `length` bytes from `at`.
    std::string_view part(std::size_t at, std::size_t length) const {
        if (at > bytes_.size() || length > bytes_.size() - at)
            throw FontFormatError("font data ends early");
        return bytes_.substr(at, length);
    }

  private:
    std::uint8_t byte(std::size_t at, std::size_t width) const {
        if (at >= bytes_.size() || width > bytes_.size() - at)
            throw FontFormatError("font data ends early");
        return static_cast<std::uint8_t>(bytes_[at]);
    }

    std::string_view bytes_;
};

inline void append_u16(std::string& out, std::uint32_t value) {
    out += static_cast<char>((value >> 8) & 0xFF);
    out += static_cast<char>(value & 0xFF);
}

inline void append_u32(std::string& out, std::uint32_t value) {
    append_u16(out, value >> 16);
    append_u16(out, value & 0xFFFF);
}

// Overwrites the two bytes at `at` (inside `out`).
inline void put_u16(std::string& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<char>((value >> 8) & 0xFF);
    out[at + 1] = static_cast<char>(value & 0xFF);
}

inline void put_u32(std::string& out, std::size_t at, std::uint32_t value) {
    put_u16(out, at, value >> 16);
    put_u16(out, at + 2, value & 0xFFFF);
}

}  // namespace teskar::api::documents
