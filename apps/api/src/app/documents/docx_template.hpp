#pragma once

#include <string>
#include <string_view>
#include <vector>

// The Word writer's default template: US Letter with 1 in margins, the styles "Normal",
// "Title", "heading 1", "heading 2" and "Table Grid".
namespace teskar::api::docx {

// Text width between the margins, in twentieths of a point.
inline constexpr int kTextWidthTwips = 12240 - 2 * 1440;

extern const std::string_view kContentTypes;
extern const std::string_view kPackageRelationships;
extern const std::string_view kStyles;
extern const std::string_view kSettings;
// The body's last element: the page setup (a fragment; prefixes as in kEmptyDocument).
extern const std::string_view kSectionProperties;
// The root element of word/document.xml with every namespace the writer uses, empty.
extern const std::string_view kEmptyDocument;

// word/_rels/document.xml.rels: styles, settings and one image relationship "rIdImage{n}"
// per media file name, n counting from 1.
std::string document_relationships(const std::vector<std::string>& media_files);

}  // namespace teskar::api::docx
