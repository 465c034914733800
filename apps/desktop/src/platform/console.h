#pragma once

#include <string_view>

namespace teskar::desktop {

// The standard error stream of the desktop program.
class Console {
  public:
    virtual ~Console() = default;
    // Writes `line` and a newline as one write.
    virtual void print_stderr(std::string_view line) = 0;
};

}  // namespace teskar::desktop
