/*
 * Stores, serves and removes the evidence files of a report, keeping three things in step: the
 * file on disk, its database row and the report's list of image names. An upload checks everything
 * first, writes the files with no transaction open, then locks the report and adds the rows; a
 * failure after the first write deletes the files again. Removal works the other way round: it
 * changes the database only and returns the storage key, so the file goes after the caller's
 * commit.
 */
#include "app/services/reports/report_evidence.hpp"

#include <algorithm>
#include <map>

#include "app/db/query.hpp"
#include "app/errors.hpp"
#include "app/security/roles.hpp"
#include "app/services/audit.hpp"
#include "app/services/reports/report_access.hpp"
#include "app/services/reports/report_rules.hpp"
#include "app/services/storage.hpp"
#include "app/text.hpp"

namespace teskar::api::reports {
namespace {

constexpr std::string_view kDefaultName = "evidence";
constexpr std::string_view kDefaultContentType = "application/octet-stream";
constexpr std::string_view kEvidenceField = "evidence";
constexpr std::size_t kMaxNameLength = 255;         // report_photos.original_name
constexpr std::size_t kMaxContentTypeLength = 120;  // report_photos.content_type
constexpr std::size_t kMebibyte = 1024 * 1024;

// Keys are in lower case with the leading dot, the form extension_of returns; a key written
// otherwise would not be found.
const std::map<std::string, std::string, std::less<>> kMediaTypes = {
    {".csv", "text/csv; charset=utf-8"},
    {".doc", "application/msword"},
    {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {".jpeg", "image/jpeg"},
    {".jpg", "image/jpeg"},
    {".pdf", "application/pdf"},
    {".png", "image/png"},
    {".txt", "text/plain; charset=utf-8"},
    {".webp", "image/webp"},
};

// The part after the last "/" or "\", "evidence" when that is empty.
std::string upload_name(std::string_view filename) {
    // Both separators count on any platform: "C:\docs\a.png" becomes "a.png". A name ending in a
    // separator, such as "photos/", leaves nothing and becomes "evidence".
    if (const auto slash = filename.find_last_of("/\\"); slash != std::string_view::npos)
        filename.remove_prefix(slash + 1);
    return filename.empty() ? std::string(kDefaultName) : std::string(filename);
}

// From the last "." on, in lower case; none when only dots come before it (".txt").
std::string extension_of(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return "";
    // For "a.TXT" the first other character is at 0, before the dot at 1, so the result is ".txt".
    // For "..txt" it is at 2, after the last dot at 1, so there is no extension. A name of dots
    // alone gives npos, which also ends here.
    if (name.find_first_not_of('.') >= dot) return "";
    return to_lower(name.substr(dot));
}

bool allowed(const std::string& extension) {
    return std::find(kAllowedExtensions.begin(), kAllowedExtensions.end(), extension) !=
           kAllowedExtensions.end();
}

// The refusal of the first rule `file`, named `name`, breaks; none when it passes.
void check_file(const UploadedFile& file, const std::string& name, int max_upload_mb) {
    if (!allowed(extension_of(name)))
        throw DomainError(Refusal::UnsupportedType, "Unsupported evidence type: " + name);
    // The limit itself still passes: with 10 MB, 10,485,760 bytes are accepted and one more is
    // refused. max_upload_mb must not be negative, since the cast would turn it into a huge limit.
    if (file.bytes.size() > static_cast<std::size_t>(max_upload_mb) * kMebibyte)
        throw DomainError(Refusal::TooLarge, name + " exceeds the " +
                                                 std::to_string(max_upload_mb) + " MB file limit");
    if (file.bytes.empty()) throw invalid(name + " is empty");
    // Lengths are counted by utf8_length, not in bytes, so a name with accented letters is not
    // refused early.
    if (utf8_length(name) > kMaxNameLength)
        throw invalid(name + " has a name longer than 255 characters");
    if (utf8_length(file.content_type) > kMaxContentTypeLength)
        throw invalid(name + " has a content type longer than 120 characters");
}

// Leaves the old and new value unset: an upload fills in new_value, a removal old_value.
AuditEntry evidence_audit(const Report& report, const User& user, std::string_view action) {
    return {std::string(audit_entity::kReport), report.report_id, user.username,
            std::string(action), std::string(kEvidenceField)};
}

// Adds the rows of the written files (their ids and times filled in) to the locked
// `report`, each name once in image_names and each file audited.
void add_rows(db::Session& session, const User& user, Report& report,
              std::vector<ReportPhoto>& rows) {
    bool names_changed = false;
    for (ReportPhoto& row : rows) {
        session.add(row);
        // The search also sees names pushed earlier in this loop. Two files called "a.png" in one
        // upload give two rows and two audit events but one entry in image_names.
        if (std::find(report.image_names.begin(), report.image_names.end(), row.original_name) ==
            report.image_names.end()) {
            report.image_names.push_back(row.original_name);
            names_changed = true;
        }
        AuditEntry entry = evidence_audit(report, user, audit_action::kEvidenceUploaded);
        entry.new_value = row.original_name;
        audit(session, entry);
    }
    if (names_changed) session.update(report);
}

// Each key has its own try block, so one file that cannot be deleted does not keep the rest from
// being tried.
void delete_quietly(const std::vector<std::string>& keys, const std::filesystem::path& root) {
    for (const std::string& key : keys) {
        try {
            delete_evidence(key, root);
        } catch (const std::exception&) {
            // Left as an orphan file: the failure being answered matters more.
        }
    }
}

ReportPhoto evidence_row(db::Session& session, const Report& report, std::int64_t evidence_id) {
    std::optional<ReportPhoto> row = session.get<ReportPhoto>(evidence_id);
    // A row of another report gets the same answer as a missing one, so the reply does not tell
    // that the id exists elsewhere.
    if (!row || row->report_id != report.report_id) throw not_found(std::string(kEvidenceNotFound));
    return std::move(*row);
}

}  // namespace

std::vector<ReportPhoto> upload_evidence(db::Session& session,
                                         const std::filesystem::path& storage_root,
                                         int max_upload_mb, const User& user,
                                         std::string_view report_id,
                                         const std::vector<UploadedFile>& files) {
    // This first check, made before the row is locked, turns away a user without the right before
    // anything is written to disk.
    require_edit(get_report(session, report_id, user), user);
    if (files.empty() || files.size() > kMaxFilesPerUpload) throw invalid(std::string(kFileCount));
    std::vector<ReportPhoto> rows;
    for (const UploadedFile& file : files) {
        ReportPhoto row;
        row.report_id = std::string(report_id);
        row.original_name = upload_name(file.filename);
        // The whole list is checked before the first write, so one bad file refuses the upload
        // with nothing to clean up.
        check_file(file, row.original_name, max_upload_mb);
        row.content_type =
            file.content_type.empty() ? std::string(kDefaultContentType) : file.content_type;
        rows.push_back(std::move(row));
    }
    // No transaction stays open while the files go to the disk.
    session.commit();
    std::vector<std::string> written;
    try {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows[i].storage_key = create_storage_key(report_id, rows[i].original_name);
            // Noted before the write, so that a file left half written by a failure is deleted as
            // well.
            written.push_back(rows[i].storage_key);
            write_evidence(rows[i].storage_key, files[i].bytes, storage_root);
        }
        session.switch_mode(db::TransactionMode::Write);
        // The report was not locked while the files were written, so its state or the user's right
        // may have changed. It is read again under the lock, and the names are added to this fresh
        // copy rather than to the earlier one.
        Report report = lock_report(session, report_id, user);
        require_edit(report, user);
        add_rows(session, user, report, rows);
        // Inside the try block, so that a failed commit also removes the files.
        session.commit();
        return rows;
    } catch (...) {
        // The rollback comes first, ending the transaction and its lock before the slower disk
        // work. The original exception is then passed on.
        session.rollback();
        delete_quietly(written, storage_root);
        throw;
    }
}

std::vector<std::string> evidence_media_types() {
    // Starts with the fallback type that evidence_file may return. The search then skips the
    // second image/jpeg, shared by ".jpeg" and ".jpg".
    std::vector<std::string> types{std::string(kDefaultContentType)};
    for (const auto& [extension, type] : kMediaTypes)
        if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
    return types;
}

EvidenceFile evidence_file(db::Session& session, const std::filesystem::path& storage_root,
                           const User& user, std::string_view report_id, std::int64_t evidence_id) {
    const Report report = get_report(session, report_id, user);
    const ReportPhoto row = evidence_row(session, report, evidence_id);
    std::filesystem::path path;
    try {
        path = resolve_storage_key(row.storage_key, storage_root);
    } catch (const InvalidStoragePath&) {
        throw not_found(std::string(kInvalidStoragePath));
    }
    std::error_code error;
    // With the error_code overload a missing or unreadable path yields false instead of a
    // filesystem exception, so both end as not found.
    if (!std::filesystem::is_regular_file(path, error))
        throw not_found(std::string(kEvidenceUnavailableFile));
    const auto type = kMediaTypes.find(extension_of(row.original_name));
    return {path, row.original_name,
            type == kMediaTypes.end() ? std::string(kDefaultContentType) : type->second};
}

std::string remove_evidence(db::Session& session, const User& user, std::string_view report_id,
                            std::int64_t evidence_id) {
    Report report = lock_report(session, report_id, user);
    if (!roles::in_group(user.role, roles::kManagerRoles))
        throw forbidden(std::string(kCannotRemoveEvidence));
    const ReportPhoto row = evidence_row(session, report, evidence_id);
    // Removed before the query below, so that the rebuilt list no longer counts this row.
    session.remove(row);

    // The names are rebuilt from the remaining rows because several files may share one. With two
    // files called "a.png", removing one must keep the name; removing the second drops it.
    Json names = Json::array();
    for (const ReportPhoto& remaining :
         session.query<ReportPhoto>()
             .where(db::eq(&ReportPhoto::report_id, report.report_id))
             .order_by(&ReportPhoto::id)
             .all())
        if (std::find(names.begin(), names.end(), remaining.original_name) == names.end())
            names.push_back(remaining.original_name);
    // The report row is written only when the list really changed; the audit event below is
    // recorded either way.
    if (names != report.image_names) {
        report.image_names = std::move(names);
        session.update(report);
    }
    AuditEntry entry = evidence_audit(report, user, audit_action::kEvidenceRemoved);
    entry.old_value = row.original_name;
    audit(session, entry);
    return row.storage_key;
}

}  // namespace teskar::api::reports
