// Build-time generator: compresses every file of the web build with Brotli into a C++ source
// holding the table of embedded web files (identical files share one stream) and the CSP hashes
// of each HTML page's inline scripts.
//
// Usage: embed_web_dist <web build folder> <output .cpp>

#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Asset {
    std::string path;
    std::size_t stream;
    std::string script_hashes;
};

struct Stream {
    std::string compressed;
    std::size_t decompressed_size;
};

std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " + file.string());
    return bytes.str();
}

std::string brotli_compress(const std::string& bytes, bool text) {
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
    std::size_t size = out.size();
    const bool done = BrotliEncoderCompress(
        BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC,
        bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
        reinterpret_cast<std::uint8_t*>(out.data()));
    if (!done) throw std::runtime_error("Brotli compression failed");
    out.resize(size);
    return out;
}

std::string csp_hash(const std::string& script) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(script.data(), script.size(), digest, &length, EVP_sha256(), nullptr);
    std::string base64(4 * ((length + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), digest,
                                        static_cast<int>(length));
    base64.resize(static_cast<std::size_t>(written));
    return "'sha256-" + base64 + "'";
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool has_src_attribute(const std::string& attributes) {
    for (std::size_t at = attributes.find("src"); at != std::string::npos;
         at = attributes.find("src", at + 1)) {
        const bool starts_word =
            at == 0 || std::isspace(static_cast<unsigned char>(attributes[at - 1]));
        std::size_t next = at + 3;
        while (next < attributes.size() &&
               std::isspace(static_cast<unsigned char>(attributes[next]))) {
            ++next;
        }
        if (starts_word && next < attributes.size() && attributes[next] == '=') return true;
    }
    return false;
}

// The CSP hash sources of the inline scripts of an HTML page, distinct, in page order.
std::string inline_script_hashes(const std::string& html) {
    const std::string folded = lower(html);
    std::vector<std::string> hashes;
    std::set<std::string> seen;
    for (std::size_t open = folded.find("<script"); open != std::string::npos;
         open = folded.find("<script", open + 1)) {
        const std::size_t after = open + 7;
        if (after >= folded.size() ||
            !(std::isspace(static_cast<unsigned char>(folded[after])) || folded[after] == '>')) {
            continue;
        }
        const std::size_t tag_end = folded.find('>', after);
        if (tag_end == std::string::npos) break;
        const std::size_t close = folded.find("</script", tag_end + 1);
        if (close == std::string::npos) break;
        const std::string script = html.substr(tag_end + 1, close - tag_end - 1);
        if (!has_src_attribute(folded.substr(after, tag_end - after)) && !script.empty()) {
            std::string hash = csp_hash(script);
            if (seen.insert(hash).second) hashes.push_back(std::move(hash));
        }
        open = close;
    }
    std::string joined;
    for (const std::string& hash : hashes) joined += (joined.empty() ? "" : " ") + hash;
    return joined;
}

bool is_text(const std::string& path) {
    for (const char* extension :
         {".html", ".js", ".mjs", ".css", ".json", ".svg", ".txt", ".map"}) {
        if (path.ends_with(extension)) return true;
    }
    return false;
}

std::string escaped_literal(const std::string& bytes) {
    static const char* kHex = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 4 + bytes.size() / 16 + 8);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 32 == 0) out += (i == 0 ? "\"" : "\"\n    \"");
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
    out += bytes.empty() ? "\"\"" : "\"";
    return out;
}

std::string cpp_string(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

void write_source(const fs::path& output, const std::vector<Asset>& assets,
                  const std::vector<Stream>& streams) {
    std::ostringstream source;
    source
        << "// Generated by embed_web_dist from the web build. Do not edit.\n"
        << "#include \"lib/embedded_assets.h\"\n\nnamespace teskar::desktop {\n\nnamespace {\n\n";
    for (std::size_t i = 0; i < streams.size(); ++i) {
        source << "constexpr char kStream" << i << "[] =\n    "
               << escaped_literal(streams[i].compressed) << ";\n\n";
    }
    source << "const EmbeddedStream kStreams[] = {\n";
    for (std::size_t i = 0; i < streams.size(); ++i) {
        source << "    {reinterpret_cast<const unsigned char*>(kStream" << i << "), "
               << streams[i].compressed.size() << ", " << streams[i].decompressed_size << "},\n";
    }
    source << "};\n\nconst EmbeddedAsset kAssets[] = {\n";
    for (const Asset& asset : assets) {
        source << "    {" << cpp_string(asset.path) << ", " << asset.stream << ", "
               << cpp_string(asset.script_hashes) << "},\n";
    }
    source << "};\n\n}  // namespace\n\nconst EmbeddedAssetTable& embedded_web_assets() {\n"
           << "    static const EmbeddedAssetTable table{kAssets, kStreams};\n"
           << "    return table;\n}\n\n}  // namespace teskar::desktop\n";

    const fs::path temporary = output.string() + ".tmp";
    std::ofstream(temporary, std::ios::binary) << source.str();
    fs::rename(temporary, output);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: embed_web_dist <web build folder> <output .cpp>\n";
        return 2;
    }
    const fs::path dist = argv[1];
    if (!fs::is_regular_file(dist / "index.html")) {
        std::cerr << "embed_web_dist: " << dist.string()
                  << " holds no index.html; build the web interface first (npm run build in "
                     "apps/web) or point TESKAR_WEB_DIST at a built web folder\n";
        return 1;
    }
    try {
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(dist)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
        std::vector<Asset> assets;
        std::vector<Stream> streams;
        std::map<std::string, std::size_t> stream_of_content;
        for (const fs::path& file : files) {
            std::string path = "/";  // appended, not "/" + ...: GCC 12 warns falsely on that
            path += fs::relative(file, dist).generic_string();
            const std::string bytes = read_bytes(file);
            auto [found, added] = stream_of_content.try_emplace(bytes, streams.size());
            if (added) streams.push_back({brotli_compress(bytes, is_text(path)), bytes.size()});
            assets.push_back(
                {path, found->second, path.ends_with(".html") ? inline_script_hashes(bytes) : ""});
        }
        std::sort(assets.begin(), assets.end(),
                  [](const Asset& a, const Asset& b) { return a.path < b.path; });
        write_source(argv[2], assets, streams);
    } catch (const std::exception& fault) {
        std::cerr << "embed_web_dist: " << fault.what() << "\n";
        return 1;
    }
    return 0;
}
