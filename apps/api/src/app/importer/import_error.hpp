#pragma once

#include <stdexcept>

namespace teskar::api::importer {

// Ends an import run: the message names the file, and the line or entry, at fault.
class ImportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The source folder has no `data` folder; the message is the line to print.
class DataFolderMissing : public ImportError {
  public:
    using ImportError::ImportError;
};

}  // namespace teskar::api::importer
