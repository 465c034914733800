/*
 * Serves the dispatch orders: list, CSV export, escalation figures and settings, assignment check,
 * and the single order with its trail, e-mails and changes. Handlers turn the request into
 * filters, a new order or an edit, leave the rules to the dispatch services and shape the result.
 * Most take the time once and pass it on, so that one answer is computed for one moment. Changes
 * announce themselves only after the commit or after the answer, so that clients told of a change
 * can already read it.
 */
#include "app/schemas/dispatch.hpp"

#include "app/db/row_json.hpp"
#include "app/events/event_sink.hpp"
#include "app/events/realtime_events.hpp"
#include "app/http/route_context.hpp"
#include "app/routers/escalation_step.hpp"
#include "app/routers/routers.hpp"
#include "app/schemas/answer_rows.hpp"
#include "app/schemas/audit.hpp"
#include "app/schemas/officers.hpp"
#include "app/schemas/writer.hpp"
#include "app/services/audit.hpp"
#include "app/services/dispatch/assignment_checks.hpp"
#include "app/services/dispatch/dispatch_csv.hpp"
#include "app/services/dispatch/dispatch_rules.hpp"
#include "app/services/dispatch/escalation_settings.hpp"
#include "app/services/dispatch/order_access.hpp"
#include "app/services/dispatch/order_answers.hpp"
#include "app/services/dispatch/order_changes.hpp"
#include "app/services/dispatch/order_list.hpp"
#include "app/services/dispatch/order_queries.hpp"
#include "app/services/dispatch/order_states.hpp"
#include "app/services/email/completion_emails.hpp"
#include "app/services/push/push.hpp"

namespace teskar::api::routers {
namespace {

using dispatch::OrderState;
using http::Access;
using http::Method;
using http::RouteContext;
using http::Transaction;

// What a listed order's DispatchOut lays over its stored columns.
const schemas::Extras<OrderState> kOrderExtras{
    {"escalation_level",
     [](const OrderState& state, JsonWriter& value) { value.string(state.level); }},
    {"escalation_reason",
     [](const OrderState& state, JsonWriter& value) { value.string(state.reason); }},
    {"escalation_timer",
     [](const OrderState& state, JsonWriter& value) {
         // A named local, so that the buffer the timer text is built in lives until string has
         // written it.
         dispatch::TimerBuffer timer;
         value.string(dispatch::timer_text(state, timer));
     }},
    {"escalation_stage",
     [](const OrderState& state, JsonWriter& value) { value.string(state.stage); }},
    {"elapsed_minutes",
     [](const OrderState& state, JsonWriter& value) { value.number(state.elapsed_minutes); }},
    {"threshold_minutes",
     [](const OrderState& state, JsonWriter& value) { value.integer(state.threshold_minutes); }},
    {"allowed_next_statuses",
     [](const OrderState& state, JsonWriter& value) {
         // An order with no further status still gets its brackets, so the field is an empty array
         // and not missing.
         value.begin_array();
         for (const std::string_view status : state.allowed_next_statuses) value.string(status);
         value.end_array();
     }},
};

http::Answer list(RouteContext& ctx) {
    // The same moment serves the refresh and the states computed below; two readings could put an
    // order over its threshold in one and under it in the other.
    const DateTime now = ctx.now();
    const http::QueryValues& query = ctx.query();
    // Text filters the query leaves out stay without a value. limit is declared in the route with
    // a default of 250 and a range of 1 to 1000.
    const dispatch::OrderFilters filters{.active_only = query.boolean("active_only"),
                                         .status = query.text("status"),
                                         .site = query.text("site"),
                                         .assigned_to = query.text("assigned_to"),
                                         .search = query.text("search"),
                                         .escalated_only = query.boolean("escalated_only"),
                                         .limit = query.integer("limit")};
    // The refresh happens here and not in a before_handler, because it also yields the escalation
    // rules, which the states below need. The statement is built first, as an argument, but its
    // rows are read after the refresh.
    RulesAndRows read = refresh_escalations_then_read(
        ctx, now, dispatch::list_orders_statement(ctx.session, ctx.user(), filters));
    // The filters go in a second time: listed_orders applies them to the rows that were read.
    // Moving read.rows leaves read.rules intact, so both can be used in one call.
    dispatch::OrderList list = dispatch::order_list(
        read.rules, dispatch::listed_orders(std::move(read.rows), filters), now);
    // Rows and states go out as two lists that belong together position by position: kOrderExtras
    // writes the escalation fields of a row from its state. Reordering or dropping entries in one
    // of them alone would give orders the wrong level.
    return schemas::answer_rows(std::move(list.rows), std::move(list.states), kOrderExtras);
}

http::Answer export_csv(RouteContext& ctx) {
    // Loaded in full before the transaction ends, since the lambda below has just this list to
    // work from.
    const auto orders =
        dispatch::orders_for_export(ctx.session, ctx.user(), ctx.query().boolean("active_only"));
    // The text is built with no transaction open, so a long history does not hold one up. orders
    // may be captured by reference because the lambda runs before this call returns.
    return ctx.between_transactions(db::TransactionMode::Read, [&] {
        return http::Reply::attachment(dispatch::build_dispatch_csv(orders),
                                       std::string(dispatch::kCsvContentType),
                                       dispatch::kCsvFilename, http::FilenameForm::Bare);
    });
}

http::Answer escalation_summary(RouteContext& ctx) {
    const dispatch::EscalationCounts counts = dispatch::escalation_summary(ctx.session, ctx.user());
    return Json{{"watch", counts.watch},
                {"overdue", counts.overdue},
                {"critical", counts.critical},
                {"total", counts.total}};
}

http::Answer escalation_settings(RouteContext& ctx) {
    return db::row_to_json(dispatch::get_escalation_settings(ctx.session, ctx.now()));
}

http::Answer replace_escalation_settings(RouteContext& ctx) {
    const schemas::Record& body = ctx.body();
    // Filled by position, so the order must stay that of the struct: enabled, watch percentage,
    // critical multiplier, thresholds. No field is optional, as a PUT replaces the settings whole;
    // thresholds are passed on as raw JSON.
    const dispatch::EscalationSettingsChange change{
        body.boolean("enabled"), static_cast<int>(body.integer("watch_percent")),
        body.number("critical_multiplier"), body.value("thresholds")};
    return db::row_to_json(
        dispatch::update_escalation_settings(ctx.session, change, ctx.user().username, ctx.now()));
}

http::Answer assignment_check(RouteContext& ctx) {
    const std::string username = ctx.path("username");
    // Called for its refusal alone: a user who cannot be an assignee at all ends the request as
    // Invalid, instead of coming back as a list of issues.
    dispatch::validate_assignee(ctx.session, username);
    // The order named by excluding_dispatch_id is left out of the check, so that one being edited
    // does not count against its own officer. An absent parameter is passed on as an empty text.
    const auto issues = dispatch::assignment_issues(
        ctx.session, username, ctx.query().text("excluding_dispatch_id").value_or(""), ctx.now());
    // Availability follows from the list: no issues gives true and an empty array, two issues give
    // false and both texts.
    return Json{
        {"username", username}, {"available_without_override", issues.empty()}, {"issues", issues}};
}

// The order's answer first: reading the escalation settings may add their row.
Json detail_answer(RouteContext& ctx, const DispatchOrder& order, DateTime now) {
    Json answer = Json::object();
    answer["order"] = dispatch::order_answer(ctx.session, order, now);
    // Trail, e-mails, officer and issues come from one call with the same now as the order above,
    // so the parts of the answer agree on the time.
    const dispatch::OrderDetail detail = dispatch::order_detail(ctx.session, order, now);
    answer["audit"] = db::rows_to_json(detail.audit);
    // deliveries points into answer and is filled before the next key is added, because adding a
    // key may move the members already there. With no e-mails the array stays empty.
    Json& deliveries = answer["email_deliveries"] = Json::array();
    for (std::size_t i = 0; i < detail.email_deliveries.size(); ++i)
        deliveries.push_back(db::row_to_json(detail.email_deliveries.row(i)));
    // The officer's row goes through the OfficerStatusOut schema, which gives it the shape of that
    // schema inside this larger answer. An order without a known officer gets null.
    answer["assigned_officer"] =
        detail.assigned_officer
            ? schemas::write(schemas::OfficerStatusOut, db::row_to_json(*detail.assigned_officer))
            : Json();
    answer["assignment_issues"] = detail.assignment_issues;
    return answer;
}

http::Answer detail(RouteContext& ctx) {
    const DateTime now = ctx.now();
    // Takes the user as well as the id: an order this user may not see ends here as Forbidden, an
    // unknown one as NotFound, before anything of it is read for the answer.
    const DispatchOrder order =
        dispatch::get_order(ctx.session, ctx.path("dispatch_id"), ctx.user());
    return detail_answer(ctx, order, now);
}

http::Answer audit_events(RouteContext& ctx) {
    // The order itself is not part of the answer. Loading it applies the access rule, without
    // which any signed-in user could read the trail of any order by its id.
    const DispatchOrder order =
        dispatch::get_order(ctx.session, ctx.path("dispatch_id"), ctx.user());
    return schemas::answer_rows(audit_trail_rows(ctx.session, audit_entity::kDispatch,
                                                 order.dispatch_id, AuditOrder::NewestFirst));
}

http::Answer email_deliveries(RouteContext& ctx) {
    // Loaded for the same access check as in audit_events; only its id is used afterwards.
    const DispatchOrder order =
        dispatch::get_order(ctx.session, ctx.path("dispatch_id"), ctx.user());
    return schemas::answer_rows(dispatch::order_deliveries(ctx.session, order.dispatch_id));
}

// Reads each field as present, unlike order_edit_of, so it depends on the body having passed
// DispatchCreate.
dispatch::NewOrder new_order_of(const schemas::Record& body) {
    return {.priority = body.text("priority"),
            .site = body.text("site"),
            .location_area = body.text("location_area"),
            .title = body.text("title"),
            .instructions = body.text("instructions"),
            .assigned_to = body.text("assigned_to"),
            .linked_report_id = body.text("linked_report_id"),
            .email_recipients = body.texts("email_recipients"),
            .assignment_override_reason = body.text("assignment_override_reason")};
}

// Builds the edit in two parts: the values, as optionals, and named_fields, the names the request
// sent. The optionals alone cannot tell a field sent as null from one left out; the names can.
dispatch::OrderEdit order_edit_of(const schemas::Record& body) {
    dispatch::OrderEdit edit{
        .status = body.optional_text("status"),
        .assigned_to = body.optional_text("assigned_to"),
        .priority = body.optional_text("priority"),
        .site = body.optional_text("site"),
        .location_area = body.optional_text("location_area"),
        .title = body.optional_text("title"),
        .instructions = body.optional_text("instructions"),
        .response_note = body.optional_text("response_note"),
        .linked_report_id = body.optional_text("linked_report_id"),
        .assignment_override_reason = body.optional_text("assignment_override_reason")};
    // Null counts as no new list, while an empty array is a list and replaces the recipients with
    // none. The test for null must come before texts, which reads an array.
    if (body.has("email_recipients") && !body.is_null("email_recipients"))
        edit.email_recipients = body.texts("email_recipients");
    // Goes by the schema's fields, so the names come in schema order, whatever order the client
    // used. A body of status and email_recipients null names both, though the edit holds a value
    // for status alone.
    for (const schemas::Field& field : body.spec().fields)
        if (body.has(field.name)) edit.named_fields.push_back(field.name);
    return edit;
}

http::Answer create(RouteContext& ctx) {
    const DateTime now = ctx.now();
    const DispatchOrder order =
        dispatch::create_order(ctx.session, new_order_of(ctx.body()), ctx.user(), now);
    // Held back until the commit, so that a screen reloading on the event finds the new order, and
    // a rolled-back one is never announced.
    ctx.broadcast_after_commit(events::dispatch_created(order.dispatch_id, order.assigned_to));
    // The push waits until the answer is out, so the client does not wait for it. The task has its
    // own copy of order, as the handler's local is gone by then; app and session are references
    // and have to live until the task has run.
    ctx.after_answer(http::DeliveryLane::Push, [&app = ctx.app, &session = ctx.session, order] {
        session.switch_mode(db::TransactionMode::Read);  // the push only reads devices
        // False marks a first assignment; update passes true when an order changes hands.
        app.push.send_user_push(session, {order.assigned_to},
                                dispatch::assignment_push(order, false));
    });
    return dispatch::order_answer(ctx.session, order, now);
}

http::Answer update(RouteContext& ctx) {
    const DateTime now = ctx.now();
    // result carries the stored order and three flags, changed, completed and reassigned, which
    // decide below who is told and when.
    const dispatch::OrderUpdate result = dispatch::update_order(
        ctx.session, ctx.path("dispatch_id"), order_edit_of(ctx.body()), ctx.user(), now);
    // An edit that changes nothing still answers with the order, but sends no event, push or
    // e-mail.
    if (!result.changed) return dispatch::order_answer(ctx.session, result.order, now);
    // Built before the branches, as both of them send it: the plain one after the commit, the
    // other as the last step of its task.
    Json event = events::dispatch_updated(result.order.dispatch_id, result.order.status);
    // With neither an e-mail nor a push to wait for, the event can go out right after the commit.
    if (!result.completed && !result.reassigned) {
        ctx.broadcast_after_commit(std::move(event));
        return dispatch::order_answer(ctx.session, result.order, now);
    }
    // In this order, after the answer: the e-mail (its record committed), the push, then
    // the event, so that screens reloading on it find the delivery settled.
    ctx.after_answer(
        result.completed ? http::DeliveryLane::Mail : http::DeliveryLane::Push,
        [&app = ctx.app, &session = ctx.session, result, event = std::move(event),
         actor = ctx.user().username] {
            // An order can be completed and reassigned in one edit: it then takes the mail lane
            // and runs through the e-mail, the push and the event. Completed alone skips the push;
            // reassigned alone takes the push lane and skips the e-mail.
            if (result.completed)
                send_completed_dispatch(session, {app.settings, app.vault}, result.order, actor);
            // Must stay below the e-mail step, which still writes its delivery record and could
            // not do so in read mode.
            session.switch_mode(db::TransactionMode::Read);  // the push only reads devices
            if (result.reassigned)
                app.push.send_user_push(session, {result.order.assigned_to},
                                        dispatch::assignment_push(result.order, true));
            // Sent directly and not through broadcast_after_commit: the task runs after the
            // answer, when the change is long stored. It goes out for either flag.
            app.events.broadcast(event);
        });
    // Built while the request is still running; the task registered above starts after this answer
    // and cannot delay it.
    return dispatch::order_answer(ctx.session, result.order, now);
}

http::Answer acknowledge_escalation(RouteContext& ctx) {
    const DateTime now = ctx.now();
    // Returns the order as it stands after the acknowledgement, so the event and the answer need
    // no second load.
    const DispatchOrder order = dispatch::acknowledge_escalation(
        ctx.session, ctx.path("dispatch_id"), ctx.body().text("note"), ctx.user(), now);
    // Registered before the answer is built but sent after the commit; other screens then reload
    // an order whose acknowledgement is stored.
    ctx.broadcast_after_commit(events::dispatch_escalation_acknowledged(order.dispatch_id));
    // The same shape as the detail route gives, so a client can replace its open order with this
    // answer.
    return detail_answer(ctx, order, now);
}

}  // namespace

// Paths under /api/v1/dispatch; documentation tag "dispatch". The fixed paths come
// before the order paths, so that "export" or "escalations" is never read as an id.
void mount_dispatch_routes(http::RouteTable& routes) {
    http::RouteFamily dispatch(routes, std::string(kApiPrefix) + "/dispatch", "dispatch");
    // The CSV, escalation summary and detail routes run refresh_stored_escalations first, so that
    // they read current levels; the list does its own refresh. Reading needs just a signed-in
    // user, apart from the assignment check, and the handlers for a single order narrow it further
    // through get_order. A new route for one order that skips get_order would lose that check.
    dispatch.add({
        {.method = Method::Get,
         .path = "",
         .summary = "List dispatch orders",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = list,
         .query = {http::boolean_param("active_only", false), http::text_param("status", 40),
                   http::text_param("site", 160), http::text_param("assigned_to", 80),
                   http::text_param("search"), http::boolean_param("escalated_only", false),
                   http::integer_param("limit", 250, 1, 1000)},
         .answer = &schemas::DispatchOut,
         .answer_is_list = true,  // the handler refreshes: it keeps the rules
         .answer_rows = schemas::rows_of<DispatchOrder>(kOrderExtras)},
        {.method = Method::Get,
         .path = "/export/csv",
         .summary = "Dispatch history as CSV",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = export_csv,
         .query = {http::boolean_param("active_only", false)},
         .before_handler = refresh_stored_escalations,
         .file_types = {std::string(dispatch::kCsvContentType)}},
        {.method = Method::Get,
         .path = "/escalations/summary",
         .summary = "Escalated active dispatch orders by level",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = escalation_summary,
         .answer = &schemas::DispatchEscalationSummary,
         .before_handler = refresh_stored_escalations},
        {.method = Method::Get,
         .path = "/escalations/settings",
         .summary = "Dispatch escalation settings",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = escalation_settings,
         .answer = &schemas::DispatchEscalationSettingsOut},
        {.method = Method::Put,
         .path = "/escalations/settings",
         .summary = "Replace the dispatch escalation settings",
         .access = Access::roles(dispatch::kSettingsRoles),
         .transaction = Transaction::Write,
         .handler = replace_escalation_settings,
         .body = &schemas::DispatchEscalationSettingsUpdate,
         .answer = &schemas::DispatchEscalationSettingsOut},
        {.method = Method::Get,
         .path = "/assignment-check/{username}",
         .summary = "Whether an officer can take an order without an override",
         .access = Access::roles(dispatch::kCommandRoles),
         .transaction = Transaction::Read,
         .handler = assignment_check,
         .query = {http::text_param("excluding_dispatch_id", 80)},
         .answer = &schemas::DispatchAssignmentCheckOut,
         .refusals = {Refusal::Invalid}},
        {.method = Method::Post,
         .path = "",
         .summary = "Create a dispatch order",
         .access = Access::roles(dispatch::kCommandRoles),
         .transaction = Transaction::Write,
         .handler = create,
         .body = &schemas::DispatchCreate,
         .answer = &schemas::DispatchOut,
         .status = 201,
         .uses_space_reserve = true,
         .refusals = {Refusal::Conflict, Refusal::Invalid}},
        {.method = Method::Get,
         .path = "/{dispatch_id}",
         .summary = "One dispatch order in detail",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = detail,
         .answer = &schemas::DispatchDetailOut,
         .before_handler = refresh_stored_escalations,
         .refusals = {Refusal::NotFound, Refusal::Forbidden}},
        {.method = Method::Get,
         .path = "/{dispatch_id}/audit",
         .summary = "Audit trail of a dispatch order",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = audit_events,
         .answer = &schemas::AuditEventOut,
         .answer_is_list = true,
         .answer_rows = schemas::rows_of<AuditEvent>(),
         .refusals = {Refusal::NotFound, Refusal::Forbidden}},
        {.method = Method::Get,
         .path = "/{dispatch_id}/email-deliveries",
         .summary = "Completion e-mails of a dispatch order",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = email_deliveries,
         .answer = &schemas::DispatchEmailDeliveryOut,
         .answer_is_list = true,
         .answer_rows = schemas::rows_of<DispatchEmailDelivery>(),
         .refusals = {Refusal::NotFound, Refusal::Forbidden}},
        {.method = Method::Post,
         .path = "/{dispatch_id}/acknowledge-escalation",
         .summary = "Acknowledge an overdue or critical dispatch order",
         .access = Access::roles(dispatch::kCommandRoles),
         .transaction = Transaction::Write,
         .handler = acknowledge_escalation,
         .body = &schemas::DispatchEscalationAcknowledge,
         .answer = &schemas::DispatchDetailOut,
         .refusals = {Refusal::NotFound, Refusal::Forbidden, Refusal::Conflict}},
        {.method = Method::Patch,
         .path = "/{dispatch_id}",
         .summary = "Change a dispatch order's status, notes, details or assignee",
         .access = Access::roles(dispatch::kUpdateRoles),
         .transaction = Transaction::Write,
         .handler = update,
         .body = &schemas::DispatchUpdate,
         .answer = &schemas::DispatchOut,
         .refusals = {Refusal::NotFound, Refusal::Forbidden, Refusal::Conflict, Refusal::Invalid}},
    });
}

}  // namespace teskar::api::routers
