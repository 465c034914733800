#pragma once

// The rules every dispatch order follows: status vocabulary and transitions, the
// escalation settings, the escalation state of an order and its stored refresh.
#include "app/services/dispatch/dispatch_rules.hpp"
#include "app/services/dispatch/escalation_refresh.hpp"
#include "app/services/dispatch/escalation_settings.hpp"
