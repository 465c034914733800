/*
 * Lists, creates and edits incident categories while keeping each pair of category and subcategory
 * unique. Both writing functions clean the names, look for a clash and then write inside
 * refuse_duplicates with the same message, so a clash gets one answer at either point. The row and
 * its audit entries go into the caller's session, and the commit is left to the caller.
 */
#include "app/services/admin/categories.hpp"

#include <string>

#include "app/db/query.hpp"
#include "app/errors.hpp"
#include "app/services/admin/names.hpp"
#include "app/services/audit.hpp"
#include "app/services/change_audit.hpp"
#include "app/services/unique_conflict.hpp"
#include "app/text.hpp"

namespace teskar::api {
namespace {

constexpr const char* kDuplicatePair = "This category and subcategory combination already exists";

// Looks for another row with the same pair by folded_eq, so "safety / hazard" clashes with "Safety
// / Hazard". `except_id` leaves out the row being edited, which would otherwise clash with itself;
// creation leaves it at 0.
void require_unique_pair(db::Session& session, const std::string& category,
                         const std::string& subcategory, std::int64_t except_id = 0) {
    if (session.query<CategoryDefinition>()
            .where(db::folded_eq(&CategoryDefinition::category, category) &&
                   db::folded_eq(&CategoryDefinition::subcategory, subcategory) &&
                   db::ne(&CategoryDefinition::id, except_id))
            .first())
        throw conflict(kDuplicatePair);
}

std::string category_name(const std::string& sent) {
    return required_name(sent, "Category must not be empty");
}

}  // namespace

db::TableRows<CategoryDefinition> list_categories(db::Session& session, bool include_inactive) {
    auto query = session.query<CategoryDefinition>();
    // where() narrows `query` itself, so its result is not needed.
    if (!include_inactive) query.where(db::eq(&CategoryDefinition::active, true));
    return query.order_by(&CategoryDefinition::category)
        .order_by(&CategoryDefinition::subcategory)
        .rows();
}

CategoryDefinition create_category(db::Session& session, const NewCategory& request,
                                   const User& actor) {
    CategoryDefinition definition;
    definition.category = category_name(request.category);
    // Unlike the category, the subcategory may be empty after trimming.
    definition.subcategory = trim(request.subcategory);
    require_unique_pair(session, definition.category, definition.subcategory);
    definition.sop = request.sop;
    definition.default_risk = request.default_risk;
    definition.active = request.active;
    definition.created_by = definition.updated_by = actor.username;
    refuse_duplicates(kDuplicatePair, [&] { session.add(definition); });
    // Comes after the add, because the audit row names the definition by its id.
    audit(session, {std::string(audit_entity::kCategory), std::to_string(definition.id),
                    actor.username, std::string(audit_action::kCategoryCreated), "", "",
                    definition.category + " / " + definition.subcategory});
    return definition;
}

CategoryDefinition update_category(db::Session& session, std::int64_t category_id,
                                   const CategoryEdit& edit, const User& actor) {
    auto found = session.get<CategoryDefinition>(category_id);
    if (!found) throw not_found("Category definition not found");
    CategoryDefinition definition = *found;
    // The pair is put together from sent and stored values before the check, because a change to
    // one half can clash: giving "Safety / Spill" the subcategory "Hazard" meets an existing
    // "Safety / Hazard".
    const std::string category =
        edit.category ? category_name(*edit.category) : definition.category;
    const std::string subcategory =
        edit.subcategory ? trim(*edit.subcategory) : definition.subcategory;
    require_unique_pair(session, category, subcategory, definition.id);
    ChangeAudit<PlainChangeText> changes(
        session, {std::string(audit_entity::kCategory), std::to_string(definition.id),
                  actor.username, std::string(audit_action::kCategoryUpdated)});
    // change() also puts the new value into `definition`, which the update below then writes.
    changes.change("category", definition.category, category);
    changes.change("subcategory", definition.subcategory, subcategory);
    if (edit.sop) changes.change("sop", definition.sop, *edit.sop);
    if (edit.default_risk)
        changes.change("default_risk", definition.default_risk, *edit.default_risk);
    if (edit.active) changes.change("active", definition.active, *edit.active);
    definition.updated_by = actor.username;
    refuse_duplicates(kDuplicatePair, [&] { session.update(definition); });
    return definition;
}

}  // namespace teskar::api
