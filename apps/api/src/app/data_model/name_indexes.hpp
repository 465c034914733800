#pragma once

namespace teskar::api::db {
class Engine;
}

namespace teskar::api::data_model {

// Unique indexes over the names the administration rules keep unique without regard to
// letter case: a site's name, and a category definition's category with its
// subcategory, each folded by db::case_folded, the fold the rules' own check compares
// with (db::folded_eq). A create or rename racing another one with a case twin is then
// refused by the database rather than stored twice.
//
// Creates each one missing, in a transaction of its own, on both databases (on
// PostgreSQL after the fold function); existing databases get them at the next start,
// and the older index over lower() each replaces goes once it is made. A table that
// already holds case twins (stored before the index existed, or under the older
// index's ASCII-only fold) is left without its index and each group of twins is
// logged; the service keeps serving, and a start after the twins are renamed makes it.
void ensure_name_indexes(db::Engine& engine);

}  // namespace teskar::api::data_model
