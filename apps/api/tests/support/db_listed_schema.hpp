#pragma once

#include <string>
#include <vector>

namespace teskar::test {

// A column as the data model lists it: its type word ("integer", "text(80)",
// "long text", "float", "boolean", "date-time", "JSON …") and its rules text.
struct ListedColumn {
    std::string name;
    std::string type;
    std::string rules;
};

struct ListedTable {
    std::string name;
    std::string class_name;
    std::vector<ListedColumn> columns;
};

// The 24 tables of the data model, written out from its column lists.
const std::vector<ListedTable>& listed_tables();

}  // namespace teskar::test
