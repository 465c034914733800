#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/db/session.hpp"
#include "app/services/audit.hpp"

namespace teskar::api {

// How one record's change rows write values. Each trail fixes its form; pick the one
// its record uses.
struct PlainChangeText {
    // Texts as they are, flags "True"/"False", numbers in their shortest form ("500.0").
    static std::string of(const std::string& value) { return value; }
    static std::string of(bool value);
    static std::string of(int value) { return std::to_string(value); }
    static std::string of(double value);
    static std::string of(const std::optional<double>& value);
};

struct FalsyAsEmptyChangeText {
    // As PlainChangeText, but an absent value, false and zero write as "".
    static std::string of(const std::string& value) { return value; }
    static std::string of(bool value);
    static std::string of(int value);
    static std::string of(double value);
    static std::string of(const std::optional<double>& value);
};

// The changes of one update of one record: each changed field is written into the row
// and gets one audit row (entity, id, actor and action from `base`; field, old and new
// value in the form `Text`). Unchanged fields write nothing.
template <class Text>
class ChangeAudit {
  public:
    ChangeAudit(db::Session& session, AuditEntry base)
        : session_(session), base_(std::move(base)) {}

    // Sets `stored` to `next` and audits it when they differ; true when it changed.
    template <class T>
    bool change(std::string_view field, T& stored, const T& next) {
        return stored != next && change_as(field, stored, next, Text::of(stored), Text::of(next));
    }

    // As change(), with the two texts given: for a trail whose text depends on more
    // than the value (such as the offset a date-time was sent with).
    template <class T>
    bool change_as(std::string_view field, T& stored, const T& next, std::string old_text,
                   std::string new_text) {
        if (stored == next) return false;
        AuditEntry entry = base_;
        entry.field = std::string(field);
        entry.old_value = std::move(old_text);
        entry.new_value = std::move(new_text);
        audit(session_, entry);
        stored = next;
        ++changed_;
        return true;
    }

    int changed() const { return changed_; }

  private:
    db::Session& session_;
    AuditEntry base_;
    int changed_ = 0;
};

}  // namespace teskar::api
