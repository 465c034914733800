// Calls every operation of the service's /openapi.json and checks each answer's status,
// media type and body against what the operation declares: the valid request as an allowed
// role, and the refusals it declares (no token, a bad token, each role outside its x-roles,
// an unknown value for each path parameter, bodies that do not fit). The operations come from
// the document, so a new route is checked without changing this runner.
//   TESKAR_CONTRACT_ORIGIN=http://127.0.0.1:PORT TESKAR_CONTRACT_ACCOUNT=<super-admin>
//   TESKAR_CONTRACT_PASSWORD=<its password, and every sample account's> node run.mjs
import { Client } from "./lib/client.mjs";
import { Declaration } from "./lib/declaration.mjs";
import { Requests, requestBody } from "./lib/requests.mjs";
import { World } from "./lib/world.mjs";

const origin = process.env.TESKAR_CONTRACT_ORIGIN;
const superAdmin = process.env.TESKAR_CONTRACT_ACCOUNT;
const password = process.env.TESKAR_CONTRACT_PASSWORD;
if (!origin || !superAdmin || !password) {
  console.error("set TESKAR_CONTRACT_ORIGIN, TESKAR_CONTRACT_ACCOUNT and TESKAR_CONTRACT_PASSWORD");
  process.exit(2);
}

const client = new Client(origin);
const document = await client.ok("get", "/openapi.json");
const declaration = new Declaration(document);

// A token of one active account of each role the description names.
async function signIn() {
  const token = async (username) =>
    (await client.ok("post", "/api/v1/auth/login", { value: { username, password } })).access_token;
  const tokens = { "super-admin": await token(superAdmin) };
  const users = await client.ok("get", "/api/v1/users", { token: tokens["super-admin"] });
  for (const role of document.components.schemas.Role.enum) {
    const user = users.find((candidate) => candidate.role === role && candidate.active);
    if (!user) throw new Error(`no active account of the role ${role} to sign in with`);
    tokens[role] ??= await token(user.username);
  }
  return tokens;
}

const world = new World(client, { tokens: await signIn(), superAdmin, password });
const requests = new Requests(document, world);
const faults = [];
let calls = 0;

/** Checks one answer: declared, and of `expected` status when one is named. */
function judge(label, operation, answer, expected, extra = () => []) {
  calls += 1;
  const found = declaration.faults(operation, answer);
  if (expected !== undefined && answer.status !== expected)
    found.unshift(`expected ${expected}, answered ${answer.status}: ${answer.text.slice(0, 300)}`);
  if (!found.length) found.push(...extra(answer));
  for (const fault of found) faults.push(`${label}: ${fault}`);
}

const validationList = (answer) =>
  Array.isArray(JSON.parse(answer.text).detail) ? [] : ["the 422 detail is no list of errors"];

const successStatus = (operation) => Number(Object.keys(operation.responses).find((status) => status < "300"));

async function checkAccess(method, path, operation, roles, body) {
  // Refused before any record is looked at: the path values need not exist.
  const nowhere = {};
  for (const parameter of operation.parameters ?? [])
    if (parameter.in === "path") nowhere[parameter.name] = parameter.schema.type === "integer" ? 987654321 : "x";
  const anywhere = requests.target(path, operation, nowhere);
  judge(`${method} ${path} without a token`, operation, await client.call(method, anywhere), 401);
  judge(`${method} ${path} with a bad token`, operation, await client.call(method, anywhere, { token: "not-a-token" }), 401);
  const refused = document.components.schemas.Role.enum.filter((role) => !roles.includes(role));
  if (!refused.length) return;
  // A role outside the declared ones is refused whether the frame checks it or the route's
  // rules do once they found the record: asked with real records and a valid body, so that
  // nothing else can answer first.
  const target = requests.target(path, operation, await requests.pathValues(path, operation));
  const value = await requests.body(operation);
  for (const role of refused)
    judge(
      `${method} ${path} as ${role}`,
      operation,
      await client.call(method, target, { token: world.as(role), media: body?.media, value }),
      403,
    );
}

async function checkUnknownValues(method, path, operation, token, body) {
  for (const parameter of operation.parameters ?? []) {
    if (parameter.in !== "path") continue;
    const values = await requests.pathValues(path, operation, parameter.name);
    const value = await requests.body(operation);
    const answer = await client.call(method, requests.target(path, operation, values), {
      token,
      media: body?.media,
      value,
    });
    // Deleting what is not there may be done already; anything else must name a record.
    const done = method === "DELETE" && answer.status === successStatus(operation);
    const expected = operation.responses["404"] && !done ? 404 : undefined;
    judge(`${method} ${path} with an unknown ${parameter.name}`, operation, answer, expected);
    if (parameter.schema.type === "integer") {
      values[parameter.name] = "not-a-number";
      const text = await client.call(method, requests.target(path, operation, values), { token, media: body?.media, value });
      judge(`${method} ${path} with a ${parameter.name} that is no number`, operation, text, 422, validationList);
    }
  }
}

async function checkInvalidBodies(method, path, operation, token, body) {
  const target = requests.target(path, operation, await requests.pathValues(path, operation));
  // The record's own check answers a list of errors; a rule that needs a field left out
  // may answer its sentence instead.
  const refused = (what, value, shape = validationList) =>
    client.call(method, target, { token, media: body.media, value }).then((answer) =>
      judge(`${method} ${path} with ${what}`, operation, answer, 422, shape),
    );
  if (body.media === "multipart/form-data") return refused("a form without its files", requests.emptyForm());
  if (body.media === "application/x-www-form-urlencoded") return refused("an empty form", {});
  await refused("a body that is no object", "[]");
  if (requests.resolved(body.schema).required?.length) await refused("an empty object", {}, () => []);
}

async function check({ method, path, operation }) {
  const roles = operation["x-roles"];
  const body = requestBody(operation);
  if (roles) await checkAccess(method, path, operation, roles, body);
  const token = roles ? world.as(roles.includes("super-admin") ? "super-admin" : roles[0]) : "";
  if (!roles && operation.responses["401"] && body)
    judge(`${method} ${path} naming no account`, operation,
      await client.call(method, path, { media: body.media, value: requests.sample(body.schema) }), 401);
  await checkUnknownValues(method, path, operation, token, body);
  if (body) await checkInvalidBodies(method, path, operation, token, body);

  // Last: the valid call may end the records it names.
  const target = requests.target(path, operation, await requests.pathValues(path, operation));
  const answer = await client.call(method, target, { token, media: body?.media, value: await requests.body(operation) });
  judge(`${method} ${path}`, operation, answer, successStatus(operation));
}

const operations = declaration.operations();
for (const operation of operations) {
  try {
    await check({ ...operation, method: operation.method.toUpperCase() });
  } catch (error) {
    faults.push(`${operation.method.toUpperCase()} ${operation.path}: ${error.message}`);
  }
}
for (const fault of faults) console.log(fault);
console.log(`contract: ${operations.length} operations, ${calls} answers checked, ${faults.length} faults`);
process.exit(faults.length ? 1 : 0);
