// Talking to the service the way a second client does: signing in through the routes, making
// data through them, and, where a test needs a past the routes cannot make, writing the
// service's SQLite file directly.
import { execFile } from "node:child_process";
import { join } from "node:path";
import { promisify } from "node:util";

const run = promisify(execFile);

/** A bearer token of `username` (a seeded account: the service's password). */
export async function login(service, username, password = service.password) {
  const answer = await fetch(`${service.apiUrl}/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ username, password }),
  });
  if (!answer.ok) throw new Error(`sign-in of ${username} answered ${answer.status}: ${await answer.text()}`);
  return (await answer.json()).access_token;
}

/**
 * One request of a second client: `body` goes out as JSON (a FormData as multipart). Answers
 * `{ status, body, headers }` with the JSON body parsed (text when it is not JSON).
 */
export async function apiCall(service, token, method, path, body) {
  const headers = { Authorization: `Bearer ${token}` };
  let payload;
  if (body instanceof FormData) payload = body;
  else if (body !== undefined) {
    headers["Content-Type"] = "application/json";
    payload = JSON.stringify(body);
  }
  const answer = await fetch(`${service.apiUrl}${path}`, { method, headers, body: payload });
  const text = await answer.text();
  let parsed = text;
  try {
    parsed = JSON.parse(text);
  } catch {
    // A file or an empty answer stays text.
  }
  return { status: answer.status, body: parsed, headers: answer.headers };
}

/** Like apiCall, but throws unless the status is 2xx; answers the body. */
export async function apiOk(service, token, method, path, body) {
  const answer = await apiCall(service, token, method, path, body);
  if (answer.status < 200 || answer.status > 299) {
    throw new Error(`${method} ${path} answered ${answer.status}: ${JSON.stringify(answer.body)}`);
  }
  return answer.body;
}

/**
 * Runs `statement` on the service's database file (sqlite3 command-line shell) and answers the
 * rows it prints as arrays of cells. For pasts the routes cannot make (an old fix, an overdue
 * report); values in `statement` must be the test's own constants.
 */
export async function sql(service, statement) {
  const database = join(service.dataDir, "teskar_platform.db");
  const { stdout } = await run("sqlite3", ["-cmd", ".timeout 10000", "-separator", "\t", database, statement]);
  return stdout
    .split("\n")
    .filter((line) => line !== "")
    .map((line) => line.split("\t"));
}

/** Counts the requests `page` sends to the service whose path (under /api/v1) matches `pattern`. */
export function countRequests(page, service, pattern) {
  const seen = [];
  page.on("request", (request) => {
    const url = request.url();
    if (!url.startsWith(service.apiUrl)) return;
    const path = url.slice(service.apiUrl.length);
    if (pattern.test(path) && request.method() !== "OPTIONS") seen.push({ method: request.method(), path });
  });
  return seen;
}
