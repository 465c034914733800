// The one client every page uses to reach the service: addresses, bearer token, error texts,
// downloads. Module state is shared by every component of the loaded page and returns to the
// loopback defaults on every full page load.

export const DEFAULT_API_BASE = "http://127.0.0.1:8765/api/v1";
export const DEFAULT_WS_BASE = "ws://127.0.0.1:8765/api/v1/ws/operations";
export const TOKEN_KEY = "teskar_token";
export const LOGIN_PATH = "/login";
export const ENDPOINT_SCHEME_ERROR = "The API endpoint must begin with http:// or https://";

let apiBase = DEFAULT_API_BASE;
let wsBase = DEFAULT_WS_BASE;

export function getApiBase(): string {
  return apiBase;
}

export function getWsBase(): string {
  return wsBase;
}

function withoutTrailingSlashes(text: string): string {
  return text.replace(/\/+$/, "");
}

/**
 * The realtime address that belongs to an API address. The scheme is matched in any letter
 * case, because setApiEndpoints accepts "HTTPS://" too and must still yield a socket address.
 */
export function realtimeAddressFor(apiAddress: string): string {
  let address = apiAddress;
  if (/^https:\/\//i.test(address)) address = "wss://" + address.slice("https://".length);
  else if (/^http:\/\//i.test(address)) address = "ws://" + address.slice("http://".length);
  return withoutTrailingSlashes(address) + "/ws/operations";
}

/**
 * Points every later request and subscription at `apiAddress` (and `realtimeAddress`, or the
 * address derived from the API address when it is empty). Throws ENDPOINT_SCHEME_ERROR and
 * changes nothing when the API address is not http(s).
 */
export function setApiEndpoints(apiAddress: string, realtimeAddress?: string | null): void {
  const api = withoutTrailingSlashes(apiAddress.trim());
  if (!/^https?:\/\//i.test(api)) throw new Error(ENDPOINT_SCHEME_ERROR);
  const realtime = (realtimeAddress ?? "").trim();
  apiBase = api;
  wsBase = withoutTrailingSlashes(realtime !== "" ? realtime : realtimeAddressFor(api));
}

/** The service's health address under an API base ("…/api/v1" becomes "…/health"). */
export function healthUrl(base: string = apiBase): string {
  return base.replace(/\/api\/v1\/?$/, "/health");
}

export function getToken(): string {
  return window.localStorage.getItem(TOKEN_KEY) ?? "";
}

// The page (its Location lives as long as its document) that has started loading the sign-in
// page: its other refused requests and sockets find the token gone and leave it at one load.
let leavingPage: Location | null = null;

const loadSignInPage = (path: string) => {
  if (leavingPage === window.location) return;
  leavingPage = window.location;
  window.location.assign(path);
};

/**
 * Ends the session: drops the stored token, then `leave`s for the sign-in page at `LOGIN_PATH`,
 * by default a full page load (which also ends whatever the page was running), started once
 * per page however many of its requests and sockets are refused.
 */
export function signOut(leave: (loginPath: string) => void = loadSignInPage): void {
  window.localStorage.removeItem(TOKEN_KEY);
  leave(LOGIN_PATH);
}

/**
 * A path under the API base whose interpolated values are each one percent-encoded path
 * segment. Throws for a value "." or "..": the URL parser would take it as a step up the path
 * whatever its encoding, and the request would reach another route.
 */
export function apiPath(strings: TemplateStringsArray, ...values: Array<string | number>): string {
  return strings.reduce((path, part, index) => {
    if (index >= values.length) return path + part;
    const value = String(values[index]);
    if (value === "." || value === "..") throw new Error(`Invalid path value "${value}"`);
    return path + part + encodeURIComponent(value);
  }, "");
}

/** What a page shows for a failed action: an error's message, or its own fallback sentence. */
export function failureText(failure: unknown, fallback: string): string {
  if (failure instanceof Error && failure.message !== "") return failure.message;
  return fallback;
}

/**
 * A validation refusal's first error as "{field}: {msg}": the field is its `loc` without the
 * "body" it starts with and without list positions, joined with "."; "" when the list holds no
 * message.
 */
export function validationMessage(errors: readonly unknown[]): string {
  const first = errors[0] as { loc?: unknown; msg?: unknown } | null | undefined;
  const message = typeof first?.msg === "string" ? first.msg : "";
  if (message === "") return "";
  const loc = Array.isArray(first?.loc) ? first.loc : [];
  const names = loc.filter((part): part is string => typeof part === "string");
  const field = (names[0] === "body" ? names.slice(1) : names).join(".");
  return field === "" ? message : `${field}: ${message}`;
}

/**
 * The text a failed answer is shown with: `detail`, its `message`, the first error of a
 * validation list, or the status text.
 */
export function errorMessage(body: unknown, statusText: string): string {
  const detail = (body as { detail?: unknown } | null)?.detail;
  if (typeof detail === "string" && detail !== "") return detail;
  if (Array.isArray(detail)) return validationMessage(detail) || statusText;
  if (typeof detail === "object" && detail !== null) {
    const message = (detail as { message?: unknown }).message;
    if (typeof message === "string" && message !== "") return message;
  }
  return statusText;
}

async function request(path: string, options: RequestInit = {}): Promise<Response> {
  const given = new Headers(options.headers);
  if (!(options.body instanceof FormData) && !given.has("Content-Type")) {
    given.set("Content-Type", "application/json");
  }
  given.delete("Authorization");
  // A plain record keeps "Bearer " as written when no token is stored.
  const headers: Record<string, string> = Object.fromEntries(given.entries());
  headers.Authorization = `Bearer ${getToken()}`;
  const response = await fetch(apiBase + path, { ...options, headers, cache: "no-store" });
  if (response.status === 401) signOut();
  if (!response.ok) {
    const body: unknown = await response.json().catch(() => ({ detail: response.statusText }));
    throw new Error(errorMessage(body, response.statusText));
  }
  return response;
}

/** The JSON answer of `path` (undefined for 204); rejects with the text a page shows. */
export async function apiJson<T = unknown>(path: string, options?: RequestInit): Promise<T> {
  const response = await request(path, options);
  if (response.status === 204) return undefined as T;
  return (await response.json()) as T;
}

export interface Download {
  bytes: Blob;
  filename: string;
}

// The name apiDownload gives an answer that names no file.
export const NAMELESS_DOWNLOAD = "download";
const EXTENDED_FILE_NAME = /filename\*\s*=\s*[^']*'[^']*'([^;\s]*)/i;
const PLAIN_FILE_NAME = /filename\s*=\s*(?:"((?:[^"\\]|\\.)*)"|([^";\s]*))/i;

/**
 * The file name of a Content-Disposition header: its `filename*=` (RFC 5987) when it has one,
 * since `filename=` then only carries an ASCII stand-in, else its `filename=`; "download"
 * without either. Throws URIError on a malformed percent sequence.
 */
export function downloadFileName(disposition: string): string {
  const extended = EXTENDED_FILE_NAME.exec(disposition);
  const plain = extended ? null : PLAIN_FILE_NAME.exec(disposition);
  const raw = extended ? extended[1] : plain ? (plain[1]?.replace(/\\(.)/g, "$1") ?? plain[2]) : "";
  const name = decodeURIComponent(raw);
  return name === "" ? NAMELESS_DOWNLOAD : name;
}

/** The file answered by `path` with its file name; rejects like apiJson. */
export async function apiDownload(path: string, options?: RequestInit): Promise<Download> {
  const response = await request(path, options);
  const filename = downloadFileName(response.headers.get("Content-Disposition") ?? "");
  return { bytes: await response.blob(), filename };
}

/** The name to save `download` under: the answer's, or `fallback` when it named none. */
export function downloadName(download: Download, fallback: string): string {
  return download.filename === NAMELESS_DOWNLOAD ? fallback : download.filename;
}

/** Fetches the file of `path` and saves it under the answer's name, else `fallback`. */
export async function downloadAndSave(path: string, fallback: string = NAMELESS_DOWNLOAD): Promise<void> {
  const download = await apiDownload(path);
  saveDownload(download.bytes, downloadName(download, fallback));
}

/** Hands `bytes` to the browser to save as `name`. */
export function saveDownload(bytes: Blob, name: string): void {
  const address = URL.createObjectURL(bytes);
  const link = document.createElement("a");
  link.href = address;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  window.setTimeout(() => URL.revokeObjectURL(address), 1000);
}
