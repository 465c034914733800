/*
 * Takes PDF, Word and ZIP data apart so that tests can check what is in it. A PdfFile writes its
 * bytes to a file in its own folder, and its methods run an outside program on that file and parse
 * what it prints or writes. Results are not cached: asking twice runs the program twice. Word
 * files are turned into PDF by LibreOffice or read directly through the ZIP reader.
 */
#include "support/document_reader.hpp"

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <pugixml.hpp>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "app/services/backup/child_process.hpp"

namespace teskar::test {
namespace {

// Returns a non-zero exit code to the caller instead of throwing. The time limit is 180,000 ms,
// three minutes for one program.
api::ChildResult run_program(const std::vector<std::string>& arguments) {
    api::ChildRun child{.arguments = arguments,
                        .environment = std::nullopt,
                        .timeout = std::chrono::milliseconds(180'000)};
    return api::run_child(child);
}

// With exit_code given, failure is an answer: the code is stored and both output streams come back
// joined. Without it, a non-zero code throws with the error text, and standard output comes back
// alone, so that warnings do not get into what the callers parse.
std::string run(const std::vector<std::string>& arguments, int* exit_code = nullptr) {
    const api::ChildResult result = run_program(arguments);
    if (exit_code) {
        *exit_code = result.exit_code;
        return result.standard_output + result.standard_error;
    }
    if (result.exit_code != 0)
        throw std::runtime_error(arguments.front() + " failed: " + result.standard_error);
    return result.standard_output;
}

std::string xml_unescape(std::string text) {
    // &amp; must come last. The text "&amp;lt;" stands for a literal "&lt;"; were &amp; replaced
    // first, the result would be taken for an entity and end up as "<".
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    // Each search resumes one past the replacement, which is one character long, so "&amp;amp;"
    // becomes "&amp;" and is not decoded again.
    for (const auto& [entity, character] : entities)
        for (std::size_t at = text.find(entity); at != std::string::npos;
             at = text.find(entity, at + 1))
            text.replace(at, std::string_view(entity).size(), character);
    return text;
}

}  // namespace

// path_ is built from folder_, so folder_ has to be declared before it in the class: members are
// initialised in the order of declaration.
PdfFile::PdfFile(const std::string& bytes) : path_(folder_ / "document.pdf") {
    write_file(path_, bytes);
}

std::map<std::string, std::string> PdfFile::info() const {
    std::map<std::string, std::string> fields;
    std::istringstream lines(run({"pdfinfo", path_.string()}));
    for (std::string line; std::getline(lines, line);) {
        // Splits at the first colon, so a value such as a time, "10:15:00", keeps its own colons.
        // The blanks that pad the value are skipped, and a field without a value becomes an empty
        // string.
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        const auto value = line.find_first_not_of(' ', colon + 1);
        fields[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
    }
    return fields;
}

// Throws when pdfinfo prints no "Pages" field or its value does not start with a number.
int PdfFile::pages() const { return std::stoi(info().at("Pages")); }

// Pages count from 1. The same number as first and last page limits the output to that page, and
// "-" sends it to standard output.
std::string PdfFile::page_text(int page) const {
    const std::string number = std::to_string(page);
    return run({"pdftotext", "-enc", "UTF-8", "-f", number, "-l", number, path_.string(), "-"});
}

std::string PdfFile::text() const {
    return run({"pdftotext", "-enc", "UTF-8", path_.string(), "-"});
}

std::string PdfFile::layout_text() const {
    return run({"pdftotext", "-enc", "UTF-8", "-layout", path_.string(), "-"});
}

std::vector<PdfImage> PdfFile::images() const {
    std::vector<PdfImage> images;
    std::istringstream lines(run({"pdfimages", "-list", path_.string()}));
    std::string line;
    std::getline(lines, line);  // titles
    std::getline(lines, line);  // rule
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        PdfImage image;
        std::string number, type, color, components, bits, interpolate, object, generation;
        // Reads the columns in the order pdfimages prints them; those not wanted go into spare
        // strings to reach the next. A line that ends early or has a word where a number is due
        // puts the stream into its failed state and is left out.
        fields >> image.page >> number >> type >> image.width >> image.height >> color >>
            components >> bits >> image.encoding >> interpolate >> object >> generation >>
            image.x_ppi >> image.y_ppi;
        if (fields) images.push_back(image);
    }
    return images;
}

std::vector<std::string> PdfFile::image_files() const {
    const std::filesystem::path folder = folder_ / "images";
    std::filesystem::create_directories(folder);
    run({"pdfimages", "-all", path_.string(), (folder / "image").string()});
    std::vector<std::filesystem::path> paths;
    // The directory is listed in no particular order; sorting by the zero-padded number restores
    // the order in which pdfimages wrote the images.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());  // image-000.jpg, image-001.png, ...
    std::vector<std::string> files;
    for (const auto& path : paths) files.push_back(read_file(path));
    return files;
}

std::vector<PdfWord> PdfFile::words() const {
    const std::string xhtml = run({"pdftotext", "-enc", "UTF-8", "-bbox", path_.string(), "-"});
    std::vector<PdfWord> words;
    int page = 0;
    // Matches either the start of a page or a complete word, in the order of the text, so the page
    // count is right for the words that follow. After the second "<page ", a word with the content
    // A&amp;B is stored with page 2 and the text "A&B".
    const std::regex element(
        R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(xhtml.begin(), xhtml.end(), element);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (m.str(0) == "<page ") {
            ++page;
            continue;
        }
        words.push_back({page, std::stod(m.str(1)), std::stod(m.str(2)), std::stod(m.str(3)),
                         std::stod(m.str(4)), xml_unescape(m.str(5))});
    }
    return words;
}

std::vector<DrawnLine> PdfFile::drawn_lines() const {
    const std::string xml = run({"mutool", "draw", "-F", "stext", "-o", "-", path_.string()});
    pugi::xml_document document;
    if (!document.load_buffer(xml.data(), xml.size()))
        throw std::runtime_error("mutool's structured text does not parse");
    std::vector<DrawnLine> lines;
    int page = 0;
    // A page without lines adds nothing to the result but still advances the number. The
    // characters need no xml_unescape here, as pugixml has already decoded the attributes.
    for (const pugi::xml_node& page_node : document.child("document").children("page")) {
        ++page;
        for (const pugi::xpath_node& line : page_node.select_nodes(".//line")) {
            DrawnLine drawn{.page = page, .characters = {}};
            for (const pugi::xpath_node& character : line.node().select_nodes(".//char"))
                drawn.characters.push_back({character.node().attribute("c").value(),
                                            character.node().attribute("x").as_double()});
            lines.push_back(std::move(drawn));
        }
    }
    return lines;
}

std::string PdfFile::fonts() const { return run({"pdffonts", path_.string()}); }

// The report is filled whether or not the check passes. qpdf exits with 3 for mere warnings, so
// those count as not passing too.
bool PdfFile::passes_qpdf_check(std::string& report) const {
    int exit_code = 0;
    report = run({"qpdf", "--check", path_.string()}, &exit_code);
    return exit_code == 0;
}

std::string PdfFile::poppler_messages() const {
    const std::string file = path_.string();
    // The three programs extract the text, list the fonts and draw the pages. They go through
    // run_program, not run, so that a failing one adds a line to the messages and the others still
    // run. An empty result means that all three exited with 0 and wrote nothing to standard error.
    const std::vector<std::vector<std::string>> reads = {
        {"pdftotext", "-enc", "UTF-8", file, "-"},
        {"pdffonts", file},
        {"pdftoppm", "-r", "72", "-gray", file, (folder_ / "page").string()},
    };
    std::string messages;
    for (const auto& arguments : reads) {
        const api::ChildResult result = run_program(arguments);
        messages += result.standard_error;
        if (result.exit_code != 0)
            messages +=
                arguments.front() + " exited with " + std::to_string(result.exit_code) + "\n";
    }
    return messages;
}

GreyImage PdfFile::render(int page, double x_min, double y_min, double x_max, double y_max,
                          int dpi) const {
    // The area is given in points, 72 to the inch, and pdftoppm wants pixels. At 144 dpi the scale
    // is 2, so x_min 36 and x_max 136 become -x 72 and -W 200.
    const double scale = dpi / 72.0;
    const auto pixels = [&](double points) { return std::to_string(std::lround(points * scale)); };
    const std::string number = std::to_string(page);
    const std::filesystem::path out = folder_ / "area";
    run({"pdftoppm", "-gray", "-singlefile", "-r", std::to_string(dpi), "-f", number, "-l", number,
         "-x", pixels(x_min), "-y", pixels(y_min), "-W", pixels(x_max - x_min), "-H",
         pixels(y_max - y_min), path_.string(), out.string()});
    const std::string pgm = read_file(out.string() + ".pgm");
    std::istringstream header(pgm);
    std::string magic;
    GreyImage image;
    int maximum = 0;
    header >> magic >> image.width >> image.height >> maximum;
    // A maximum of 255 means one byte per pixel, which the size computed from width and height
    // relies on.
    if (magic != "P5" || maximum != 255) throw std::runtime_error("pdftoppm wrote no 8-bit PGM");
    // Exactly one byte is skipped after the maximum. Skipping all white space would swallow
    // pixels, since values such as 10 and 32 are also a line feed and a blank.
    const auto start = static_cast<std::size_t>(header.tellg()) + 1;  // one blank after
    const auto count = static_cast<std::size_t>(image.width) * image.height;
    if (pgm.size() < start + count) throw std::runtime_error("pdftoppm wrote a short PGM");
    image.pixels.assign(pgm.begin() + static_cast<std::ptrdiff_t>(start),
                        pgm.begin() + static_cast<std::ptrdiff_t>(start + count));
    return image;
}

std::string flat(const std::string& text) {
    std::string joined;
    bool blank = false;
    for (const char c : text) {
        // A run of white space is only remembered here and written as one blank before the next
        // character, so none appears at either end: "  a \n b " becomes "a b". The form feed is
        // what pdftotext puts between pages.
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f') {
            blank = !joined.empty();
            continue;
        }
        if (blank) joined += ' ';
        blank = false;
        joined += c;
    }
    return joined;
}

std::vector<std::string> word_files_as_pdf(const std::vector<std::string>& docx_files) {
    TempDir folder;
    // LibreOffice gets a profile inside the temporary folder, so that it neither shares settings
    // with nor hands its work to an instance already running under the user's profile. One run
    // converts all the files.
    std::vector<std::string> arguments = {
        "soffice",      "--headless",
        "--norestore",  "-env:UserInstallation=file://" + (folder / "profile").string(),
        "--convert-to", "pdf",
        "--outdir",     (folder / "out").string()};
    for (std::size_t i = 0; i < docx_files.size(); ++i) {
        const auto file = folder / ("document" + std::to_string(i) + ".docx");
        write_file(file, docx_files[i]);
        arguments.push_back(file.string());
    }
    run(arguments);
    std::vector<std::string> pdfs;
    // LibreOffice names its output after the input, document0.docx giving out/document0.pdf, so
    // the results come back in the order of docx_files. A file it did not convert has no PDF to
    // read here.
    for (std::size_t i = 0; i < docx_files.size(); ++i)
        pdfs.push_back(read_file(folder / "out" / ("document" + std::to_string(i) + ".pdf")));
    return pdfs;
}

std::string docx_text(const std::string& docx) {
    // The text is copied out of the map, which is a temporary and gone after this statement.
    // Without that member, at throws.
    const std::string xml = zip_members(docx).at("word/document.xml");
    pugi::xml_document document;
    if (!document.load_buffer(xml.data(), xml.size()))
        throw std::runtime_error("word/document.xml does not parse");
    std::string text;
    // pugixml knows no namespaces, so the names match with the prefix as written, "w:p". Pieces of
    // a paragraph are joined without a separator, and its end adds a line feed: "A", a tab and "B"
    // give "A\tB\n".
    for (const pugi::xpath_node& found : document.select_nodes("//w:p")) {
        pugi::xpath_node_set pieces = found.node().select_nodes(".//w:t | .//w:br | .//w:tab");
        pieces.sort();  // a union comes in no particular order
        for (const pugi::xpath_node& piece : pieces) {
            const std::string_view name = piece.node().name();
            text += name == "w:t" ? piece.node().text().get() : name == "w:br" ? "\n" : "\t";
        }
        text += "\n";
    }
    return text;
}

std::map<std::string, std::string> zip_members(const std::string& zip) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It is not copied either, so zip has to outlive
    // the archive.
    zip_source_t* source = zip_source_buffer_create(zip.data(), zip.size(), 0, &error);
    zip_t* archive =
        source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!archive) {
        const std::string message = zip_error_strerror(&error);
        zip_error_fini(&error);
        // An opened archive owns its source; when opening fails, the source still belongs to this
        // function and has to be freed here.
        if (source) zip_source_free(source);
        throw std::runtime_error("Not a readable ZIP: " + message);
    }
    std::map<std::string, std::string> members;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        std::string data(stat.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        // An unopened member counts as -1 and so fails the size check below, while an empty member
        // reads 0 of 0 bytes and passes.
        const zip_int64_t read = file ? zip_fread(file, data.data(), data.size()) : -1;
        if (file) zip_fclose(file);
        if (read != static_cast<zip_int64_t>(stat.size))
            throw std::runtime_error(std::string("Cannot read ") + stat.name);
        members[stat.name] = std::move(data);
    }
    // Closes the archive without writing anything and frees its source with it.
    zip_discard(archive);
    zip_error_fini(&error);
    return members;
}

}  // namespace teskar::test
