#include "lib/asset_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>
#include <set>

#include "dist_files.h"
#include "lib/application_config.h"

namespace teskar::desktop {
namespace {

const std::filesystem::path kFixture = TESKAR_FIXTURE_WEB_DIST;

ApplicationConfig configuration() {
    std::ifstream in(std::string(TESKAR_DESKTOP_SOURCE_DIR) + "/config/application.json");
    std::ostringstream text;
    text << in.rdbuf();
    return build_application_context(text.str()).value();
}

std::string csp_hash(std::string_view script) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(script.data(), script.size(), digest, &length, EVP_sha256(), nullptr);
    std::string base64(64, '\0');
    base64.resize(static_cast<std::size_t>(EVP_EncodeBlock(
        reinterpret_cast<unsigned char*>(base64.data()), digest, static_cast<int>(length))));
    return "'sha256-" + base64 + "'";
}

// The texts between "<script>" and "</script>" of a fixture page.
std::vector<std::string> inline_scripts(const std::string& html) {
    std::vector<std::string> scripts;
    for (std::size_t open = html.find("<script>"); open != std::string::npos;
         open = html.find("<script>", open + 1)) {
        const std::size_t start = open + 8;
        scripts.push_back(html.substr(start, html.find("</script>", start) - start));
    }
    return scripts;
}

std::string header(const SchemeResponse& response, std::string_view name) {
    for (const auto& [key, value] : response.headers) {
        if (key == name) return value;
    }
    return "<absent>";
}

TEST(EmbeddedTable, HoldsEveryFixtureFileByteForByte) {
    const auto files = files_of(kFixture);
    const auto entries = entries_of(embedded_web_assets());

    EXPECT_EQ(entries, files);
    EXPECT_TRUE(files.count("/assets/empty.txt") && files.at("/assets/empty.txt").empty());
}

TEST(EmbeddedTable, IdenticalFilesShareOneStream) {
    const EmbeddedAssetTable& table = embedded_web_assets();
    const EmbeddedAsset* page = table.find("/404.html");
    const EmbeddedAsset* copy = table.find("/404/index.html");
    ASSERT_TRUE(page && copy);

    EXPECT_EQ(page->stream, copy->stream);
    EXPECT_EQ(table.streams.size(), table.assets.size() - 1);
    std::set<std::size_t> used;
    for (const EmbeddedAsset& asset : table.assets) used.insert(asset.stream);
    EXPECT_EQ(used.size(), table.streams.size()) << "no stream is stored unused";
}

TEST(Resolver, FollowsTheFallbackOrder) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/index.html", "/index.html"},
        {"/login", "/login/index.html"},
        {"/login/", "/login/index.html"},
        {"/reports", "/reports/index.html"},
        {"/reports/new", "/reports/new/index.html"},
        {"/about", "/about.html"},
        {"/nowhere", "/index.html"},
        {"/%2e%2e/etc/passwd", "/index.html"},
        {"/../index.html", "/index.html"},
        {"/login?next=%2Freports", "/login/index.html"},
        {"/assets/app.js?v=3#top", "/assets/app.js"},
        {"/data/space%20name.txt", "/data/space name.txt"},
        {"/data/space name.txt", "/data/space name.txt"},
        {"/%", "/index.html"},
    };
    for (const auto& [target, path] : rows) {
        EXPECT_EQ(resolve_asset_path(embedded_web_assets(), target), path) << target;
    }
}

TEST(Serving, AnswersTheFileWithItsTypeAndTheAllowOriginHeader) {
    const ApplicationConfig config = configuration();
    const auto files = files_of(kFixture);
    const std::vector<std::tuple<std::string, std::string, std::string>> rows = {
        {"/reports/new", "/reports/new/index.html", "text/html"},
        {"/nowhere", "/index.html", "text/html"},
        {"/assets/app.js", "/assets/app.js", "text/javascript"},
        {"/assets/app.css", "/assets/app.css", "text/css"},
        {"/data/page.json", "/data/page.json", "application/json"},
        {"/assets/empty.txt", "/assets/empty.txt", "text/plain"},
    };
    for (const auto& [target, file, type] : rows) {
        const SchemeResponse response = serve_embedded_asset(embedded_web_assets(), config, target);
        EXPECT_EQ(response.status, 200) << target;
        EXPECT_EQ(response.content_type, type) << target;
        EXPECT_TRUE(response.body == files.at(file)) << target;
        EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "teskar://localhost");
    }
}

TEST(Serving, HtmlPagesCarryThePolicyWithTheirOwnInlineScriptHashes) {
    const ApplicationConfig config = configuration();
    const auto files = files_of(kFixture);

    const SchemeResponse login = serve_embedded_asset(embedded_web_assets(), config, "/login");
    const auto scripts = inline_scripts(files.at("/login/index.html"));
    ASSERT_EQ(scripts.size(), 2u);
    const std::string policy = header(login, "Content-Security-Policy");
    EXPECT_EQ(policy, config.csp.text(csp_hash(scripts[0]) + " " + csp_hash(scripts[1])));
    EXPECT_THAT(policy, ::testing::HasSubstr("script-src 'self' https://unpkg.com 'sha256-"));

    const SchemeResponse reports = serve_embedded_asset(embedded_web_assets(), config, "/reports");
    EXPECT_EQ(header(reports, "Content-Security-Policy"), config.csp.text());

    const SchemeResponse script =
        serve_embedded_asset(embedded_web_assets(), config, "/assets/app.js");
    EXPECT_EQ(header(script, "Content-Security-Policy"), "<absent>");
}

TEST(Serving, AlteredInlineScriptIsNotAllowedByThePolicy) {
    const ApplicationConfig config = configuration();
    const auto files = files_of(kFixture);
    const std::string policy =
        header(serve_embedded_asset(embedded_web_assets(), config, "/"), "Content-Security-Policy");
    const std::string script = inline_scripts(files.at("/index.html")).at(0);

    EXPECT_THAT(policy, ::testing::HasSubstr(csp_hash(script)));
    EXPECT_THAT(policy, ::testing::Not(::testing::HasSubstr(csp_hash(script + " "))));
}

TEST(Serving, BrokenStreamsAndEmptyTablesAnswerErrors) {
    const ApplicationConfig config = configuration();
    static const unsigned char kGarbage[] = {0x1b, 0xff, 0x00, 0x42};
    const EmbeddedStream streams[] = {{kGarbage, sizeof kGarbage, 10}};
    const EmbeddedAsset assets[] = {{"/index.html", 0, ""}};
    const EmbeddedAssetTable broken{assets, streams};

    const SchemeResponse corrupt = serve_embedded_asset(broken, config, "/");
    EXPECT_EQ(corrupt.status, 500);
    EXPECT_EQ(corrupt.body, "the embedded file is not a valid Brotli stream of the expected size");

    const SchemeResponse missing = serve_embedded_asset(EmbeddedAssetTable{}, config, "/");
    EXPECT_EQ(missing.status, 404);
}

}  // namespace
}  // namespace teskar::desktop
