/*
 * Fills a database with a sample installation: accounts, a site, settings rows, report categories
 * and posts, mostly taken from the constant tables at the top. seed_sample_data first prepares the
 * schema, then opens one session and hands it to a Seeder, whose methods look for a row by its key
 * or name and add it only when it is absent. One commit for these rows follows at the end. A
 * second run on a complete database finds them all and adds none.
 */
#include "app/services/accounts/sample_data.hpp"

#include <optional>

#include "app/data_model/runtime_schema.hpp"
#include "app/data_model/tables.hpp"
#include "app/db/query.hpp"
#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "app/models/category_definition.hpp"
#include "app/models/roster.hpp"
#include "app/models/settings_tables.hpp"
#include "app/models/site.hpp"
#include "app/models/user.hpp"
#include "app/security/passwords.hpp"
#include "app/services/accounts/field_records.hpp"
#include "app/services/accounts/preferences.hpp"

namespace teskar::api {
namespace {

struct SampleAccount {
    const char* username;
    const char* role;
};

// In the order the accounts are created.
constexpr SampleAccount kSampleAccounts[] = {
    {"admin", "super-admin"},     {"user1", "admin"},           {"manager", "manager"},
    {"supervisor", "supervisor"}, {"dispatcher", "dispatcher"}, {"client", "client"},
    {"staff", "staff"},
};

constexpr const char* kSampleEmailDomain = "example.com";
// Serves both as the name of the site row and as the `site` text of the sample posts, so the two
// agree.
constexpr const char* kSampleSite = "Main Facility";

struct SampleCategory {
    const char* category;
    const char* subcategory;
    const char* sop;
    double default_risk;
};

// The category names must differ from row to row: seed_category looks for the name alone, so a
// second sample under the same name would be skipped.
constexpr SampleCategory kSampleCategories[] = {
    {"Test Incident", "Development Test",
     "Document the test and note that no operational response was required.", 1},
    {"Guest Conduct", "Disruptive Behavior",
     "Observe, de-escalate, notify supervision when necessary, and document actions taken.", 2},
    {"Safety", "Hazard",
     "Protect the area, notify the responsible department, and document corrective action.", 3},
};

struct SamplePost {
    const char* post_id;
    const char* post_name;
    const char* description;
    bool critical_post;
};

constexpr SamplePost kSamplePosts[] = {
    {"POST-DEMO-MAIN", "Main Entrance", "Primary public entrance and access-control post.", true},
    {"POST-DEMO-ROVER", "Roving Patrol", "Mobile patrol and response coverage.", false},
};

// Adds the sample rows through one session and leaves the commit to its owner. It holds references
// to the session and to the password function, so both must outlive it.
class Seeder {
  public:
    Seeder(db::Session& session, const std::function<std::string()>& initial_password)
        : session_(session), initial_password_(initial_password) {}

    void seed_account(const SampleAccount& account) {
        const std::string name = account.username;
        if (!session_.query<User>().where(db::eq(&User::username, name)).first()) {
            User user;
            user.username = name;
            user.email = name + "@" + kSampleEmailDomain;
            user.role = account.role;
            // Reached only for a new account, so a run that finds all seven neither asks for the
            // password nor pays for a hash.
            user.password_hash = password_hash();
            session_.add(user);
        }
        // These run for accounts found as well as added, so a row missing from an older account is
        // filled in. The role comes from the table here, not from the stored user.
        ensure_field_records(session_, name, account.role, "Available");
        ensure_preferences(session_, name);
    }

    void seed_site() {
        if (session_.query<Site>().where(db::eq(&Site::name, std::string(kSampleSite))).first())
            return;
        Site site;
        site.name = kSampleSite;
        session_.add(site);
    }

    // For settings tables: a row with key 1 counts as present, and a new row takes the defaults of
    // its type.
    template <class Row>
    void seed_singleton() {
        if (session_.get<Row>(std::int64_t{1})) return;
        Row row;
        session_.add(row);
    }

    // A row named "Safety" keeps the sample "Safety / Hazard" out, whatever the subcategory of
    // that row.
    void seed_category(const SampleCategory& sample) {
        const std::string name = sample.category;
        if (session_.query<CategoryDefinition>()
                .where(db::eq(&CategoryDefinition::category, name))
                .first())
            return;
        CategoryDefinition category;
        category.category = name;
        category.subcategory = sample.subcategory;
        category.sop = sample.sop;
        category.default_risk = sample.default_risk;
        category.created_by = "System";
        category.updated_by = "System";
        session_.add(category);
    }

    void seed_post(const SamplePost& sample) {
        // Looked up by `post_id`, so a sample post that was renamed is still found.
        if (session_.get<Post>(std::string(sample.post_id))) return;
        Post post;
        post.post_id = sample.post_id;
        post.site = kSampleSite;
        post.post_name = sample.post_name;
        post.description = sample.description;
        post.minimum_staff = 1;
        post.critical_post = sample.critical_post;
        post.default_start = "08:00";
        post.default_end = "16:00";
        post.created_by = "System";
        post.updated_by = "System";
        session_.add(post);
    }

  private:
    // One hash serves every new account: they share the one initial password, and
    // each Argon2id hash costs about half a second.
    const std::string& password_hash() {
        if (!hash_) hash_ = hash_password(initial_password_());
        return *hash_;
    }

    db::Session& session_;
    const std::function<std::string()>& initial_password_;
    // Empty until the first new account needs it.
    std::optional<std::string> hash_;
};

}  // namespace

std::string seed_sample_data(db::Engine& engine,
                             const std::function<std::string()>& initial_password) {
    // The queries below need their tables and columns, so the schema comes before the session.
    data_model::create_missing_tables(engine);
    data_model::ensure_runtime_schema(engine);

    db::Session session(engine);
    Seeder seeder(session, initial_password);
    for (const SampleAccount& account : kSampleAccounts) seeder.seed_account(account);
    seeder.seed_site();
    seeder.seed_singleton<GPSSettings>();
    seeder.seed_singleton<RosterSettings>();
    seeder.seed_singleton<EmailSettings>();
    for (const SampleCategory& category : kSampleCategories) seeder.seed_category(category);
    for (const SamplePost& post : kSamplePosts) seeder.seed_post(post);
    session.commit();
    return std::string("Development data ready. Login: ") + kSampleAdministrator;
}

}  // namespace teskar::api
