#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace teskar::api::db {

// How many transactions of this process have committed writes to a table: a session
// counts each table it wrote to once its COMMIT returns, so the rows are visible to
// every transaction begun after the count moved. Writes in hand-written SQL count for
// every table. A reader that notes the count before it reads, and finds it unchanged
// later, knows that no write of this process has been committed to that table since.
std::uint64_t committed_writes(const std::string& table);

// The tables one transaction writes to, counted when it ends.
class WrittenTables {
  public:
    void note(const std::string& table);
    void note_any() { any_ = true; }
    // Counts the noted tables as committed and forgets them. Also after a failed COMMIT,
    // which may have stored the writes nonetheless.
    void count_committed();
    void forget();

  private:
    std::vector<const std::string*> tables_;  // table names live as long as their tables
    bool any_ = false;
};

}  // namespace teskar::api::db
