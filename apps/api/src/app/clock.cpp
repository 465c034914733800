/*
 * Supplies the one shared Clock that reads real UTC time, built on first use.
 */
#include "app/clock.hpp"

namespace teskar::api {
namespace {

class SystemClock final : public Clock {
  public:
    DateTime now() const override { return utc_now(); }
};

}  // namespace

const Clock& system_clock() {
    static const SystemClock clock;
    return clock;
}

}  // namespace teskar::api
