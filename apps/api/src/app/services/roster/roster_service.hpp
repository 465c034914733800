#pragma once

// The rules behind the roster: status words and moves, the roster settings, the checks
// on new and edited shifts, the derived state of a shift, status moves with their
// officer synchronisation, command edits, copies of a day and the shift audit rows; the
// post duty windows, coverage, alert and day counters read from them.
#include "app/services/roster/coverage.hpp"
#include "app/services/roster/duty_window.hpp"
#include "app/services/roster/officer_sync.hpp"
#include "app/services/roster/on_duty.hpp"
#include "app/services/roster/roster_counters.hpp"
#include "app/services/roster/roster_vocabulary.hpp"
#include "app/services/roster/shift_audit.hpp"
#include "app/services/roster/shift_changes.hpp"
#include "app/services/roster/shift_checks.hpp"
#include "app/services/roster/shift_copy.hpp"
#include "app/services/roster/shift_state.hpp"
