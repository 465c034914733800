/*
 * Locates the data directory and turns paths into displayable text. The lossy conversion walks the
 * raw bytes, copying valid UTF-8 sequences and replacing the rest, so its text may not lead back
 * to the same file.
 */
#include "lib/data_directory.h"

#include "lib/constants.h"
#include "lib/messages.h"

namespace teskar::desktop {

Result<std::filesystem::path> resolve_data_directory(DesktopApp& app) {
    Environment& environment = app.platform().environment;
    // An empty variable counts as unset.
    if (auto chosen = environment.variable(kDataDirEnv); chosen && !chosen->empty()) {
        std::error_code ignored;
        std::filesystem::path dir = std::filesystem::absolute(*chosen, ignored);
        // On failure `absolute` returns an empty path, and the value is then used as given.
        return dir.empty() ? std::filesystem::path(*chosen) : dir;
    }
    auto base = environment.local_app_data_dir();
    if (!base) return make_error(messages::cannot_resolve_local_app_data(base.error()));
    return base.value() / kCompanyFolder / kProductFolder;
}

namespace {

// Length of the valid UTF-8 sequence at `text[i]`, or 0 when none starts there.
std::size_t utf8_sequence_length(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The narrowed second-byte ranges reject overlong forms after E0 and F0, and values above
        // U+10FFFF after F4.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Must precede the continuation checks, which would otherwise read past the end.
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    }
    return length;
}

}  // namespace

std::string path_to_text_lossy(const std::filesystem::path& path) {
    const std::string& raw = path.native();
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
        if (const std::size_t length = utf8_sequence_length(raw, i); length > 0) {
            text.append(raw, i, length);
            i += length;
        } else {
            text.append("\xEF\xBF\xBD");
            // Advancing one byte resumes at the next possible start: E2 82 41 becomes two
            // replacement characters followed by "A".
            ++i;
        }
    }
    return text;
}

}  // namespace teskar::desktop
