#pragma once

// The rules every dispatch order follows: status vocabulary and transitions, the
// escalation settings, the escalation state of an order and its stored refresh, the
// assignment checks and the officer-status synchronisation, who sees which orders, and
// what the dispatch routes read and answer.
#include "app/services/dispatch/assignment_checks.hpp"
#include "app/services/dispatch/dispatch_csv.hpp"
#include "app/services/dispatch/dispatch_rules.hpp"
#include "app/services/dispatch/escalation_refresh.hpp"
#include "app/services/dispatch/escalation_settings.hpp"
#include "app/services/dispatch/officer_sync.hpp"
#include "app/services/dispatch/order_access.hpp"
#include "app/services/dispatch/order_answers.hpp"
#include "app/services/dispatch/order_changes.hpp"
#include "app/services/dispatch/order_queries.hpp"
#include "app/services/dispatch/order_states.hpp"
