/*
 * Builds small route tables in memory, turns them into OpenAPI documents and compares parts of the
 * resulting JSON with what the routes declared. The record specs and vocabularies at the top are
 * shared by the tests; route() fills in the settings a case does not care about, and describe()
 * registers the routes and runs the generator. No server is started and no request is sent, so a
 * route's declaration is the sole input. Two cases check that a contradictory declaration throws
 * std::logic_error instead of yielding a document.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/docs/openapi.hpp"
#include "app/http/route_context.hpp"
#include "app/schemas/field.hpp"

// The description generator on a table of its own: what each route declares (refusals,
// file answers, whole-number path parameters, vocabularies, a multipart body, fields a rule
// requires) becomes the matching part of the operation.
namespace teskar::test {
namespace {

using api::Json;
using api::Refusal;
using api::http::Access;
using api::http::Method;
using api::http::Transaction;
using namespace api::schemas;

constexpr std::array<std::string_view, 2> kColours{"Red", "Green"};
constexpr Vocabulary kColourWords{"Colour", kColours};
constexpr std::array<std::string_view, 1> kOtherColours{"Blue"};
// Shares the name Colour with kColourWords but holds another word, so the two cannot both stand as
// the one Colour entry among the schemas.
constexpr Vocabulary kClashingWords{"Colour", kOtherColours};

// Each field takes its own way through the generator: colour has enforced words and a default,
// finish a pattern that amounts to a list of words, code a pattern that does not, reason a default
// that its rule refuses, mixes words on the items of a list, and shade words that are known but
// not enforced. Routes point to this record, so it has to outlive every describe() call that uses
// it.
const RecordSpec kPaint{
    "Paint",
    {text("colour").one_of(kColourWords).defaults_to("Red"),
     text("finish").matching("^(matt|gloss)$"), text("code").matching("^[A-Z]+$").optional(),
     text("reason").defaults_to("").needed_by_rule(),
     text_list("mixes").one_of(kColourWords).defaults_to(Json::array()),
     text("shade").known_words(kColourWords)}};
const RecordSpec kUpload{"Upload", {file_list("files").items(1, 3)}};
// Serves twice: as the detail of a 503 refusal and as an ordinary request body.
const RecordSpec kProbe{"Probe", {text("status")}};

// Only fills the handler member of a RouteSpec; the tests describe routes and do not call them.
api::http::Answer nothing(api::http::RouteContext&) { return api::http::Reply::no_content(); }

// Callers change the returned spec before describing it: body, refusals, file types and the like
// start at their defaults, and the success status then shows up as 200.
api::http::RouteSpec route(Method method, std::string path, Access access) {
    return {.method = method,
            .path = std::move(path),
            .summary = "A route",
            .access = access,
            .transaction = Transaction::Read,
            .handler = nothing};
}

// The family's prefix is empty, so the document's paths are exactly the strings given to route().
// The table ends with this call, and the result is a Json value of its own.
Json describe(std::vector<api::http::RouteSpec> specs) {
    api::http::RouteTable table;
    api::http::RouteFamily family(table, "", "things");
    family.add(std::move(specs));
    return api::docs::build_openapi(table, "Title", "1.0");
}

// The two error shapes the cases tell apart: a refusal put in one sentence, and the list that
// request validation yields.
const Json kSentence = Json::parse(R"({"$ref":"#/components/schemas/HTTPError"})");
const Json kList = Json::parse(R"({"$ref":"#/components/schemas/HTTPValidationError"})");

// at() throws on a missing key, so a status that was not declared fails the test at that point
// instead of being compared as null.
Json schema_of(const Json& responses, const std::string& status) {
    return responses.at(status).at("content").at("application/json").at("schema");
}

// Statuses have several sources. For /paint/{id} the refusals give 404 and 409, the restricted
// access adds 401 and 403 without being listed there, and 422 has two causes, the checked body and
// Refusal::Invalid, so its schema is an anyOf of both shapes.
TEST(ApiDescription, EachStatusComesFromWhatTheRouteDeclares) {
    auto with_body = route(Method::Post, "/paint/{id}", Access::roles(api::roles::kCommandRoles));
    with_body.body = &kPaint;
    with_body.refusals = {Refusal::NotFound, Refusal::Conflict, Refusal::Invalid};
    auto rule_only = route(Method::Post, "/paint/{id}/mix", Access::any_user());
    rule_only.refusals = {Refusal::Invalid, Refusal::Forbidden};
    auto public_probe = route(Method::Get, "/probe", Access::public_route());
    public_probe.refusals = {{Refusal::Unavailable, &kProbe}};
    auto sign_in = route(Method::Post, "/sign-in", Access::public_route());
    sign_in.body = &kProbe;
    sign_in.refusals = {Refusal::BadCredentials};
    // This setting alone brings the 503: the refusals name only BadCredentials, and the 422 comes
    // from the body.
    sign_in.execution = api::http::Execution::Hashing;
    // Held by value: the document that describe() returns is a temporary and is gone after this
    // statement.
    const Json paths = describe({with_body, rule_only, public_probe, sign_in})["paths"];

    struct Case {
        std::string path, method;
        std::vector<std::string> statuses;  // besides the success
        std::vector<std::pair<std::string, Json>> schemas;
    };
    // The order inside anyOf counts, because Json arrays compare element by element: the list
    // comes before the sentence.
    const std::vector<Case> cases = {
        {"/paint/{id}",
         "post",
         {"401", "403", "404", "409", "422"},
         {{"401", kSentence}, {"404", kSentence}, {"422", Json{{"anyOf", {kList, kSentence}}}}}},
        // Any signed-in user passes the access check: a 403 is the rule's own; no body or
        // query is checked, so a 422 is a sentence alone.
        {"/paint/{id}/mix", "post", {"401", "403", "422"}, {{"422", kSentence}}},
        {"/probe", "get", {"503"}, {{"503", Json::parse(R"({"type":"object","required":["detail"],
                    "properties":{"detail":{"$ref":"#/components/schemas/Probe"}}})")}}},
        // A refused sign-in is a sentence; a sign-in with no hashing thread free is 503.
        {"/sign-in", "post", {"401", "422", "503"}, {{"401", kSentence}, {"503", kSentence}}},
    };
    // The full set of statuses is compared, so one too many fails just as one missing does; only
    // the 200 success is left out. Schemas are checked just for the statuses a case names.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + " " + c.path);
        const Json& responses = paths.at(c.path).at(c.method).at("responses");
        std::vector<std::string> statuses;
        for (const auto& [status, answer] : responses.items())
            if (status != "200") statuses.push_back(status);
        EXPECT_EQ(statuses, c.statuses);
        for (const auto& [status, schema] : c.schemas)
            EXPECT_EQ(schema_of(responses, status), schema);
    }
    // Only a signed-in route announces the bearer challenge.
    EXPECT_TRUE(paths["/paint/{id}"]["post"]["responses"]["401"].contains("headers"));
    EXPECT_FALSE(paths["/sign-in"]["post"]["responses"]["401"].contains("headers"));
    // In OpenAPI an empty security array means that the operation needs no credentials.
    EXPECT_EQ(paths["/sign-in"]["post"]["security"], Json::array());
    // Open to any signed-in user still means a written-out x-roles list holding every role, not a
    // missing one.
    EXPECT_EQ(paths["/paint/{id}/mix"]["post"]["x-roles"].size(), api::roles::kAllRoles.size());
}

// Who may call: x-roles and the sentence come from the one declaration, whether the
// frame checks the role or the route's rules do once the record is found.
TEST(ApiDescription, TheDeclaredAccessNamesTheRolesThatMayCall) {
    struct Case {
        std::string path;
        Access access;
        std::optional<std::vector<std::string>> roles;  // x-roles; none for a public route
        std::string description;
        bool forbidden;  // a 403 is declared
    };
    const std::vector<std::string> all(api::roles::kAllRoles.begin(), api::roles::kAllRoles.end());
    // roles() and roles_in_rules() both declare a 403 and list their roles; only the sentence
    // differs. any_user() lists all roles without a 403, and a public route has no x-roles at all.
    const std::vector<Case> cases = {
        {"/open", Access::public_route(), std::nullopt, "Public.", false},
        {"/mine", Access::any_user(), all, "Any signed-in user.", false},
        {"/settings", Access::roles(api::roles::kSettingsEditors),
         std::vector<std::string>{"super-admin", "admin", "manager"},
         "Roles: super-admin, admin, manager.", true},
        {"/records/{id}", Access::roles_in_rules(api::roles::kManagerRoles),
         std::vector<std::string>{"super-admin", "admin", "manager", "supervisor"},
         "Roles: super-admin, admin, manager, supervisor; the others are refused once the "
         "record is found.",
         true},
    };
    std::vector<api::http::RouteSpec> specs;
    // All cases share one document and one method, so their paths must differ to stay separate
    // operations.
    for (const Case& c : cases) specs.push_back(route(Method::Delete, c.path, c.access));
    const Json paths = describe(specs)["paths"];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Json& op = paths.at(c.path).at("delete");
        EXPECT_EQ(op.at("description"), c.description);
        EXPECT_EQ(op.contains("x-roles"), c.roles.has_value());
        if (c.roles) {
            // value() with an empty default keeps a missing x-roles from throwing: the comparison
            // fails and the remaining cases still run.
            EXPECT_EQ(op.value("x-roles", Json()), Json(*c.roles));
        }
        EXPECT_EQ(op.at("responses").contains("403"), c.forbidden);
    }
}

TEST(ApiDescription, FileAnswersNameTheirMediaTypesAsBinaryStrings) {
    auto download = route(Method::Get, "/files/{number}", Access::any_user());
    download.file_types = {"text/csv; charset=utf-8", "application/pdf"};
    // The name is given without the braces it has in the path.
    download.integer_path = {"number"};
    const Json op = describe({download})["paths"]["/files/{number}"]["get"];
    const Json binary = Json::parse(R"({"schema":{"type":"string","format":"binary"}})");
    // Each declared media type becomes its own key with the same binary schema, and the charset
    // stays part of the key.
    EXPECT_EQ(op["responses"]["200"]["content"],
              Json({{"text/csv; charset=utf-8", binary}, {"application/pdf", binary}}));
    EXPECT_EQ(op["parameters"][0]["schema"], Json({{"type", "integer"}}));
    // A whole-number path parameter is checked before the handler: 422 with the list.
    EXPECT_EQ(schema_of(op["responses"], "422"), kList);
}

TEST(ApiDescription, AWholeNumberParameterMustBeInThePath) {
    auto download = route(Method::Get, "/files/{name}", Access::any_user());
    // The path holds name, not number. The throw may come from adding the route or from generating
    // the document; describe() does both, and the test accepts either.
    download.integer_path = {"number"};
    EXPECT_THROW(describe({download}), std::logic_error);
}

TEST(ApiDescription, FieldsShowTheirWordsAndWhatTheirRulesNeed) {
    auto paint = route(Method::Post, "/paint", Access::any_user());
    paint.body = &kPaint;
    const Json doc = describe({paint});
    const Json& components = doc["components"]["schemas"];
    EXPECT_EQ(components["Colour"],
              Json::parse(R"({"title":"Colour","type":"string","enum":["Red","Green"]})"));
    const Json& fields = components["Paint"]["properties"];
    // The default belongs to the field and not to the shared vocabulary, so it stands beside the
    // reference.
    EXPECT_EQ(fields["colour"],
              Json::parse(R"({"$ref":"#/components/schemas/Colour","default":"Red"})"));
    EXPECT_EQ(fields["mixes"]["items"], Json::parse(R"({"$ref":"#/components/schemas/Colour"})"));
    // Words the service writes, while a stored row may hold other text.
    EXPECT_EQ(fields["shade"], Json::parse(R"({"anyOf":[{"$ref":"#/components/schemas/Colour"},
                                                      {"type":"string"}]})"));
    // The pattern ^(matt|gloss)$ allows exactly two words, so the generator can list them as an
    // enum.
    EXPECT_EQ(fields["finish"]["enum"], Json({"matt", "gloss"}));
    EXPECT_FALSE(fields["code"]["anyOf"][0].contains("enum"));  // a pattern, not a list of words
    // Left out, the rule refuses it: required, not blank, no default to send.
    EXPECT_EQ(fields["reason"], Json::parse(R"({"type":"string","minLength":1,"pattern":"\\S"})"));
    // finish and shade have neither a default nor optional(); colour and mixes drop out through
    // their defaults and code through optional(). reason counts although it declares a default,
    // because of needed_by_rule().
    EXPECT_EQ(components["Paint"]["required"], Json({"finish", "reason", "shade"}));
}

TEST(ApiDescription, TwoVocabulariesOfOneNameAreRefused) {
    // The route keeps only the address of this record, so it must still exist when describe()
    // reads it.
    static const RecordSpec clash{
        "Clash", {text("a").one_of(kColourWords), text("b").one_of(kClashingWords)}};
    auto paint = route(Method::Post, "/paint", Access::any_user());
    paint.body = &clash;
    EXPECT_THROW(describe({paint}), std::logic_error);
}

TEST(ApiDescription, AMultipartBodyListsItsFiles) {
    auto upload = route(Method::Post, "/uploads", Access::any_user());
    upload.body = &kUpload;
    // Moves the body's schema under multipart/form-data; the record itself is still referenced by
    // name from the shared schemas.
    upload.body_kind = api::http::BodyKind::Multipart;
    const Json doc = describe({upload});
    const Json& body = doc["paths"]["/uploads"]["post"]["requestBody"];
    EXPECT_EQ(body["content"]["multipart/form-data"]["schema"]["$ref"],
              "#/components/schemas/Upload");
    // items(1, 3) turns into minItems 1 and maxItems 3, and each file is a binary string.
    EXPECT_EQ(doc["components"]["schemas"]["Upload"]["properties"]["files"],
              Json::parse(R"({"type":"array","items":{"type":"string","format":"binary"},
                              "minItems":1,"maxItems":3})"));
    // A relative server address resolves against the place the document was loaded from, so no
    // host is fixed in it.
    EXPECT_EQ(doc["servers"], Json::parse(R"([{"url":"/"}])"));
}

}  // namespace
}  // namespace teskar::test
