/*
 * Writes small DOCX files, unpacks them and checks the XML and media inside with XPath queries.
 * Each test adds its content to a DocxWriter, takes the file's bytes from finish() and reads the
 * members back through zip_members and parsed. Two tests also compare docx_text, which shows the
 * paragraphs and cells as plain lines.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "app/documents/docx_writer.hpp"
#include "support/document_reader.hpp"
#include "support/test_pictures.hpp"

namespace teskar::test {
namespace {

using api::docx::DocxWriter;

// A parse error is reported as a test failure but does not stop the test: the caller still gets
// the document and goes on querying whatever was parsed.
pugi::xml_document parsed(const std::string& xml) {
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(xml.data(), xml.size());
    EXPECT_TRUE(result) << result.description();
    return document;
}

TEST(DocxWriter, TakesTextsAsTheyStandAndDropsWhatXmlCannotHold) {
    DocxWriter writer;
    writer.title("Title & <more>");
    writer.heading("Heading \"one\"", 1);
    writer.heading("Heading two", 2);
    // The literal is split after \x01 because the letter b is a hex digit and would otherwise join
    // the escape. Both control characters and U+FFFE at the end have to vanish, while CRLF, a lone
    // CR and a lone LF each come back as one line break.
    writer.paragraph(
        "a\x01"
        "b\x0B c & <d> 'e'\tf\r\ng\rh\n\nend\xEF\xBF\xBE.");
    // The byte C3 opens a two-byte UTF-8 sequence that the blank does not continue. Such a byte is
    // replaced by U+FFFD, unlike the characters above, which are dropped.
    writer.paragraph("Bad \xC3 byte");
    const std::string file = writer.finish();

    const auto members = zip_members(file);
    const pugi::xml_document document = parsed(members.at("word/document.xml"));
    EXPECT_EQ(docx_text(file),
              "Title & <more>\nHeading \"one\"\nHeading two\n"
              "ab c & <d> 'e'\tf\ng\nh\n\nend.\nBad \uFFFD byte\n");
    // Five blocks were written but three styles are expected: the two plain paragraphs carry no
    // style of their own.
    const auto styles = document.select_nodes("//w:p/w:pPr/w:pStyle/@w:val");
    ASSERT_EQ(styles.size(), 3u);
    EXPECT_STREQ(styles[0].attribute().value(), "Title");
    EXPECT_STREQ(styles[1].attribute().value(), "Heading1");
    EXPECT_STREQ(styles[2].attribute().value(), "Heading2");
    EXPECT_STREQ(document.select_node("//w:p[1]/w:pPr/w:jc/@w:val").attribute().value(), "center");
    for (const char* part : {"[Content_Types].xml", "_rels/.rels", "word/styles.xml",
                             "word/settings.xml", "word/_rels/document.xml.rels"})
        parsed(members.at(part));
    EXPECT_THROW(writer.heading("three", 3), std::invalid_argument);
}

TEST(DocxWriter, TablesHaveACellParagraphEverywhereAndNeverEndTheBody) {
    DocxWriter writer;
    // The second row is one cell short and is filled up with an empty one, giving 3 x 3 = 9 cells.
    // The line break in the last cell stays inside that cell's one paragraph, so the paragraph
    // count is 9 too.
    writer.table({{"Date", "By", "Workflow"}, {"2026-01-01", "jdoe"}, {"x", "y", "line\nbreak"}});
    const std::string file = writer.finish();
    const pugi::xml_document document = parsed(zip_members(file).at("word/document.xml"));
    EXPECT_STREQ(document.select_node("//w:tbl/w:tblPr/w:tblStyle/@w:val").attribute().value(),
                 "TableGrid");
    // Column widths are in twentieths of a point, 1440 to the inch, so 6.5 in of text width is 6.5
    // x 1440 = 9360.
    int width = 0;
    for (const auto& column : document.select_nodes("//w:tbl/w:tblGrid/w:gridCol"))
        width += column.node().attribute("w:w").as_int();
    EXPECT_EQ(width, 9360);  // the text width of Letter with 1 in margins
    EXPECT_EQ(document.select_nodes("//w:tr").size(), 3u);
    EXPECT_EQ(document.select_nodes("//w:tc").size(), 9u);
    EXPECT_EQ(document.select_nodes("//w:tc/w:p").size(), 9u);
    // The paragraph between the table and the closing section properties is empty. It accounts for
    // the last line break in the text compared below.
    const pugi::xml_node body = document.select_node("//w:body").node();
    EXPECT_STREQ(body.last_child().name(), "w:sectPr");
    EXPECT_STREQ(body.last_child().previous_sibling().name(), "w:p");
    EXPECT_EQ(docx_text(file), "Date\nBy\nWorkflow\n2026-01-01\njdoe\n\nx\ny\nline\nbreak\n\n");
}

TEST(DocxWriter, EmbedsPicturesInlineAtTheirWidthInEmu) {
    const std::string jpeg = jpeg_picture(300, 150);
    const auto jpeg_picture_checked = api::documents::verify_picture(jpeg);
    const auto webp = api::documents::verify_picture(webp_picture(100, 300, true));
    ASSERT_TRUE(jpeg_picture_checked && webp);
    DocxWriter writer;
    writer.picture(*jpeg_picture_checked, 2);
    writer.picture(*webp, 1.5);
    const std::string file = writer.finish();
    const auto members = zip_members(file);

    // The JPEG goes in byte for byte, while the WebP is stored as a PNG. That one is compared by
    // its decoded pixels, since its bytes differ from the input.
    EXPECT_EQ(members.at("word/media/image1.jpeg"), jpeg);
    const auto png = api::documents::verify_picture(members.at("word/media/image2.png"));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->format, api::documents::PictureFormat::Png);
    EXPECT_EQ(png->pixels, webp->pixels);

    const pugi::xml_document relationships = parsed(members.at("word/_rels/document.xml.rels"));
    EXPECT_STREQ(
        relationships.select_node("//Relationship[@Id='rIdImage1']/@Target").attribute().value(),
        "media/image1.jpeg");
    EXPECT_STREQ(
        relationships.select_node("//Relationship[@Id='rIdImage2']/@Target").attribute().value(),
        "media/image2.png");

    const pugi::xml_document document = parsed(members.at("word/document.xml"));
    // One inch is 914,400 EMU, and the height follows from the pixel proportions. The JPEG of 300
    // x 150 at 2 in is 1 in high; the WebP of 100 x 300 at 1.5 in is 4.5 in high.
    const auto extents = document.select_nodes("//wp:inline/wp:extent");
    ASSERT_EQ(extents.size(), 2u);
    EXPECT_EQ(extents[0].node().attribute("cx").as_llong(), 1828800);  // 2 in
    EXPECT_EQ(extents[0].node().attribute("cy").as_llong(), 914400);   // 1 in
    EXPECT_EQ(extents[1].node().attribute("cx").as_llong(), 1371600);  // 1.5 in
    EXPECT_EQ(extents[1].node().attribute("cy").as_llong(), 4114800);  // 4.5 in
    // The blip's id must match a relationship id checked above, because that link is what leads
    // Word from the drawing to the media file.
    const auto blips = document.select_nodes("//a:blip/@r:embed");
    ASSERT_EQ(blips.size(), 2u);
    EXPECT_STREQ(blips[1].attribute().value(), "rIdImage2");
    EXPECT_NE(members.at("[Content_Types].xml").find(R"(Extension="png" ContentType="image/png")"),
              std::string::npos);
}

}  // namespace
}  // namespace teskar::test
