/*
 * Describes what a route can answer, keyed by status. route_responses gathers the refusals that
 * follow from access, checked input, declared refusals and the hashing execution in a Refusals,
 * which merges equal schemas of one status. The success goes into the result first, then
 * Refusals::write adds its entries, and last the 401 gets its header. Error and record schemas
 * land in the shared `components`, while the answers refer to them by name.
 */
#include "app/docs/responses.hpp"

#include <algorithm>
#include <map>
#include <string>

#include "app/docs/record_schema.hpp"
#include "app/http/error_status.hpp"

namespace teskar::api::docs {
namespace {

// Each name serves as the key in `components` and as the title of the schema stored there.
constexpr const char* kSentence = "HTTPError";
constexpr const char* kValidation = "HTTPValidationError";

// The reference to `schema`, added to `components` under `name`.
Json shared(const char* name, Json schema, Json& components) {
    // Runs again for every route described, but puts the same schema under the same name, so
    // repeats change nothing.
    components[name] = std::move(schema);
    return Json{{"$ref", std::string("#/components/schemas/") + name}};
}

Json json_content(Json schema) {
    return Json{{"application/json", {{"schema", std::move(schema)}}}};
}

// {"detail": "One sentence."}: every refusal of a rule, and of the access checks.
Json sentence_schema() {
    // Braces around a single string make a one-item array, so "required" becomes ["detail"].
    return Json{{"title", kSentence},
                {"type", "object"},
                {"required", {"detail"}},
                {"properties", {{"detail", {{"type", "string"}}}}}};
}

// {"detail": [error, ...]}: a body, query or path parameter that does not fit.
Json validation_schema() {
    // An empty schema accepts any value, so the items of "loc" may mix texts and numbers and
    // "input" may be anything. "input" and "ctx" are not among the required names, so an error may
    // come without them.
    return Json{{"title", kValidation},
                {"type", "object"},
                {"required", {"detail"}},
                {"properties",
                 {{"detail",
                   {{"type", "array"},
                    {"items",
                     {{"type", "object"},
                      {"required", {"type", "loc", "msg"}},
                      {"properties",
                       {{"type", {{"type", "string"}}},
                        {"loc", {{"type", "array"}, {"items", Json::object()}}},
                        {"msg", {{"type", "string"}}},
                        {"input", Json::object()},
                        {"ctx", {{"type", "object"}}}}}}}}}}}};
}

const char* status_description(int status) {
    static const std::map<int, const char*> descriptions{
        {400, "The settings contradict each other"},
        {401, "Not signed in, or the sign-in is not valid"},
        {403, "The signed-in user may not do this"},
        {404, "Not found"},
        {409, "Conflicts with the records as they stand"},
        {413, "An uploaded file is too large"},
        {415, "An uploaded file is of a refused type"},
        {422, "Validation Error"},
        {500, "The operation failed"},
        {501, "Not supported by this installation"},
        {503, "Not available right now"},
        {504, "The operation timed out"},
    };
    // A status without an entry in the table still gets a text, as OpenAPI requires a description
    // for every response.
    const auto found = descriptions.find(status);
    return found == descriptions.end() ? "Refused" : found->second;
}

// The schemas one status may answer with, each once.
class Refusals {
  public:
    void add(int status, Json schema) {
        // A new status starts as null, which has nothing to search and turns into an array on the
        // first push_back.
        Json& schemas = by_status_[status];
        // Schemas are compared by content. A route that needs a sign-in and also declares a
        // sentence refusal with status 401 thus keeps one schema for it, not two.
        if (std::find(schemas.begin(), schemas.end(), schema) == schemas.end())
            schemas.push_back(std::move(schema));
    }

    void write(Json& responses) const {
        for (const auto& [status, schemas] : by_status_) {
            // A single schema stands as it is; two or more become alternatives under "anyOf".
            Json schema = schemas.size() == 1 ? schemas[0] : Json{{"anyOf", schemas}};
            // Assigns the whole entry, so anything stored under this status before is replaced.
            responses[std::to_string(status)] = {{"description", status_description(status)},
                                                 {"content", json_content(std::move(schema))}};
        }
    }

  private:
    // Status to the array of its distinct schemas; the map has them written in ascending order.
    std::map<int, Json> by_status_;
};

// The first case that fits wins: file types, then the answer record, then JSON of any shape. A
// route with neither files nor a record has no content at all when its status is 204.
Json success(const http::Route& route, Json& components) {
    Json answer{{"description", "Successful Response"}};
    if (!route.file_types.empty()) {
        Json content = Json::object();
        for (const std::string& type : route.file_types)
            content[type] = {{"schema", {{"type", "string"}, {"format", "binary"}}}};
        answer["content"] = std::move(content);
    } else if (route.answer) {
        Json schema = record_schema_ref(*route.answer, components);
        if (route.answer_is_list) schema = Json{{"type", "array"}, {"items", std::move(schema)}};
        answer["content"] = json_content(std::move(schema));
    } else if (route.status != 204) {
        answer["content"] = json_content(Json::object());
    }
    return answer;
}

// The frame checks a declared body (a multipart body for its file field), the query and
// the whole-number path parameters before the handler runs.
bool validates_request(const http::Route& route) {
    return route.body || !route.query.empty() || !route.integer_path.empty();
}

}  // namespace

Json route_responses(const http::Route& route, Json& components) {
    // Only the reference is kept, which makes the sentence refusals equal and lets Refusals merge
    // them.
    const Json sentence = shared(kSentence, sentence_schema(), components);
    Refusals refusals;
    if (!route.access.is_public()) refusals.add(401, sentence);
    if (route.access.limits_roles()) refusals.add(403, sentence);
    if (validates_request(route))
        refusals.add(422, shared(kValidation, validation_schema(), components));
    for (const http::RouteRefusal& refusal : route.refusals) {
        Json schema = sentence;
        // A refusal with a detail record answers {"detail": {...}}: the record takes the place of
        // the sentence under the same key.
        if (refusal.detail)
            schema =
                Json{{"type", "object"},
                     {"required", {"detail"}},
                     {"properties", {{"detail", record_schema_ref(*refusal.detail, components)}}}};
        refusals.add(http::status_of(refusal.kind), std::move(schema));
    }
    // A sign-in that must wait too long for the hashing threads is told to come back.
    if (route.execution == http::Execution::Hashing) refusals.add(503, sentence);

    Json responses{{std::to_string(route.status), success(route, components)}};
    refusals.write(responses);
    if (!route.access.is_public())
        responses["401"]["headers"] = {
            {"WWW-Authenticate",
             {{"description", "Bearer"}, {"schema", {{"type", "string"}, {"const", "Bearer"}}}}}};
    return responses;
}

}  // namespace teskar::api::docs
