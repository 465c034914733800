/*
 * Turns a finished inbox into JSON text in one pass, keeping the item order it is given; the
 * writer appends to a string that is returned once the outermost object is closed.
 */
#include "app/services/operations/inbox_answer.hpp"

#include "app/json_writer.hpp"

namespace teskar::api::operations {
namespace {

void write_item(JsonWriter& out, const InboxItem& item) {
    out.begin_object();
    out.key("kind");
    out.string(item.kind);
    out.key("severity");
    out.string(item.severity);
    out.key("title");
    out.string(item.title);
    out.key("description");
    out.string(item.description);
    out.key("entity_id");
    out.string(item.entity_id);
    out.key("route");
    out.string(item.route);
    out.key("occurred_at");
    // An item without a time still carries the key, with null, so all items have the same nine
    // keys.
    if (item.occurred_at)
        out.string(to_api_text(*item.occurred_at));
    else
        out.null();
    out.key("status");
    out.string(item.status);
    out.key("site");
    out.string(item.site);
    out.end_object();
}

}  // namespace

std::string inbox_answer_text(const Inbox& inbox) {
    std::string text;
    // A size estimate that spares repeated growth: 10 items reserve 256 + 3200 = 3456 bytes.
    // Longer texts still fit, as the string grows when needed.
    text.reserve(256 + inbox.items.size() * 320);
    JsonWriter out(text);
    const InboxCounts& c = inbox.counts;
    out.begin_object();
    out.key("counts");
    out.begin_object();
    // The first entry is spelled as a std::pair because it fixes the element type for the bare
    // braces after it. The names are the keys clients read, in this order.
    for (const auto& [name, count] : {std::pair{"total", c.total},
                                      {"new_dispatch", c.new_dispatch},
                                      {"active_dispatch", c.active_dispatch},
                                      {"escalated_dispatch", c.escalated_dispatch},
                                      {"active_follow_up", c.active_follow_up},
                                      {"overdue_reports", c.overdue_reports},
                                      {"roster_alerts", c.roster_alerts},
                                      {"gps_alerts", c.gps_alerts}}) {
        out.key(name);
        out.integer(count);
    }
    out.end_object();
    out.key("items");
    out.begin_array();
    for (const InboxItem& item : inbox.items) write_item(out, item);
    out.end_array();
    out.key("generated_at");
    out.string(to_api_text(inbox.generated_at));
    out.end_object();
    return text;
}

}  // namespace teskar::api::operations
