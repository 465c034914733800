#pragma once

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace teskar::api {

// The service's configuration, read once per process from the environment, then `.env`
// in the working directory, then the defaults below.
struct Settings {
    std::string app_name = "Y.M.I.R. FOLM Local Hub API";
    std::string app_version = "1.0.0";
    std::string environment = "development";
    std::string database_url = "sqlite:///./teskar_platform.db";
    std::string jwt_secret;
    int access_token_minutes = 480;
    std::string cors_origins = "http://localhost:3000,http://localhost:1420";
    std::string trusted_hosts = "localhost,127.0.0.1";
    bool docs_enabled = true;
    int database_pool_size = 10;
    int database_max_overflow = 20;
    int database_pool_recycle_seconds = 1800;
    std::string import_default_password;
    std::string report_storage_dir = "./storage";
    std::string backup_storage_dir = "./backups";
    int max_upload_mb = 10;
    bool smtp_enabled = false;
    std::string smtp_host;
    int smtp_port = 587;
    std::string smtp_security = "STARTTLS";
    std::string smtp_username;
    std::string smtp_password;
    std::string smtp_sender_email;
    std::string smtp_sender_name = "Y.M.I.R. FOLM";
    std::string smtp_report_recipients;
    std::string smtp_dispatch_recipients;
    // The push service's send address (HTTPS).
    std::string push_service_url = "https://exp.host/--/api/v2/push/send";

    std::vector<std::string> cors_origin_list() const;
    std::vector<std::string> trusted_host_list() const;
    std::filesystem::path report_storage_path() const;
    std::filesystem::path backup_storage_path() const;
    std::vector<std::string> global_report_recipients() const;
    std::vector<std::string> global_dispatch_recipients() const;
};

// A value that does not parse or a production rule that fails.
class SettingsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Raw values by lower-cased setting name; the environment wins over `.env`.
using SettingSource = std::map<std::string, std::string>;

// Builds the record from the sources, highest priority first; throws SettingsError.
Settings build_settings(const std::vector<SettingSource>& sources);

// The environment of this process, names lower-cased.
SettingSource environment_source();

// The process's one instance: built on the first call from the environment and
// `.env` in the working directory. A failed build is not kept; the next call retries.
const Settings& get_settings();

}  // namespace teskar::api
