// teskar-importer: copies the data of an older installation (the folder given with
// --source, holding `data/`, `uploads/` and `images/`) into the database and evidence
// store that the service's settings name (environment, then `.env` in the working
// directory). Prints a JSON summary; skipped rows and errors go to the error stream.

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>

#include "app/config/dotenv.hpp"
#include "app/config/settings.hpp"
#include "app/db/engine.hpp"
#include "app/importer/import_error.hpp"
#include "app/importer/import_run.hpp"
#include "app/text.hpp"

namespace {

constexpr int kUsageStatus = 2;

teskar::api::Settings read_settings() {
    using namespace teskar::api;
    SettingSource dotenv;
    for (auto& [key, value] : read_dotenv_file(".env")) dotenv[to_lower(key)] = value;
    return build_settings({environment_source(), dotenv});
}

}  // namespace

int main(int argc, char** argv) {
    using namespace teskar::api;
    CLI::App app("Import an TESKAR FOLM v1.17.1 installation", "teskar-importer");
    std::string source;
    app.add_option("--source", source, "Folder of the older installation")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        std::cerr << app.help() << error.what() << std::endl;
        return kUsageStatus;
    }
    try {
        const Settings settings = read_settings();
        db::Engine engine(settings.database_url);
        const importer::ImportCounts counts = importer::run_import(
            engine, {source, settings.import_default_password, settings.report_storage_path()},
            std::cerr);
        std::cout << importer::summary_text(source, counts) << std::endl;
        return EXIT_SUCCESS;
    } catch (const importer::DataFolderMissing& missing) {
        std::cerr << missing.what() << std::endl;
        return EXIT_FAILURE;
    } catch (const std::exception& error) {
        std::cerr << "teskar-importer: " << error.what() << std::endl;
        return EXIT_FAILURE;
    }
}
