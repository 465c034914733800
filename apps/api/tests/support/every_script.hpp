#pragma once

#include <string>
#include <vector>

#include "support/document_reader.hpp"

// Text in the scripts that officers', guests' and sites' names come in, and what a PDF
// must do to show it as typed.
namespace teskar::test {

inline const std::string kCjkNames = "张伟 / 山田太郎 / 김민수";
inline const std::string kCyrillicName = "Пётр Иванов";
inline const std::string kGreekName = "Νίκος Παπαδόπουλος";
inline const std::string kEmoji = "\U0001F693";  // police car
// A Chinese sentence without blanks, longer than a line of any document.
inline const std::string kLongChinese =
    "夜班巡逻时发现北门围栏破损，已通知值班主管并拍照记录，等待维修人员到场处理。"
    "保安人员在现场看守直至天亮，期间未发现其他异常情况，所有出入口均已重新检查。";

// A narrative holding all of the above.
std::string every_script_narrative();

// The pdffonts lines of embedded fonts that are not subsets with a map back to Unicode.
std::string whole_or_unmapped_fonts(const std::string& pdffonts);

// What keeps `file` from showing each of `texts` as typed: each must be extracted as it
// stands (runs of blanks and line breaks read as one blank, none beside a Chinese,
// Japanese or Korean character, as lines wrap inside such text), every embedded font must be a
// subset mapped back to Unicode, poppler must read the file without a message, and every
// name of kCjkNames must be drawn as its glyphs (see undrawn_characters). "" when nothing.
std::string every_script_faults(const PdfFile& file, const std::vector<std::string>& texts);

}  // namespace teskar::test
