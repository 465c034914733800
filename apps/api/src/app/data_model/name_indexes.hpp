#pragma once

namespace teskar::api::db {
class Engine;
}

namespace teskar::api::data_model {

// Unique indexes over the names the administration rules keep unique without regard to
// letter case: a site's name, and a category definition's category with its
// subcategory, each folded by the database's lower(), the function the rules' own check
// compares with (db::lower_eq). A create or rename racing another one with a case twin
// is then refused by the database rather than stored twice.
//
// Creates each one missing, in a transaction of its own, on both databases; existing
// databases get them at the next start. A table that already holds case twins (stored
// before the index existed) is left without its index and each group of twins is
// logged; the service keeps serving, and a start after the twins are renamed makes it.
void ensure_name_indexes(db::Engine& engine);

}  // namespace teskar::api::data_model
