import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  DEFAULT_API_BASE,
  DEFAULT_WS_BASE,
  ENDPOINT_SCHEME_ERROR,
  TOKEN_KEY,
  apiDownload,
  apiJson,
  apiPath,
  downloadFileName,
  downloadName,
  failureText,
  getApiBase,
  getToken,
  getWsBase,
  healthUrl,
  saveDownload,
  setApiEndpoints,
  signOut,
} from "./api";
import { fakeService } from "../testing/fakeService";

function answer(body: BodyInit | null, status: number, statusText = "", headers?: HeadersInit) {
  return new Response(body, { status, statusText, headers });
}

// Every request takes `response`; the stub in fetch's place is returned. The stored token stays as the test left it.
function stubFetch(response: () => Response | Promise<Response>) {
  const service = fakeService({}, { token: null });
  service.on(/^/, response);
  return service.fetch;
}

function sentRequest(fetchMock: ReturnType<typeof stubFetch>) {
  const [address, init] = fetchMock.mock.calls[0];
  const headers = init!.headers as Record<string, string>;
  return {
    address,
    init: init!,
    headers: { get: (name: string) => headers[name.toLowerCase()] ?? headers[name] ?? null },
  };
}

let assign: ReturnType<typeof vi.fn>;

beforeEach(() => {
  setApiEndpoints(DEFAULT_API_BASE);
  window.localStorage.clear();
  assign = vi.fn();
  vi.stubGlobal("location", { ...window.location, assign });
});

afterEach(() => {
  setApiEndpoints(DEFAULT_API_BASE);
});

describe("setApiEndpoints", () => {
  it.each([
    ["loopback with blanks", "  http://127.0.0.1:8765/api/v1  ", undefined, DEFAULT_API_BASE, DEFAULT_WS_BASE],
    [
      "https with a final slash",
      "https://hub.example.test/api/v1/",
      "",
      "https://hub.example.test/api/v1",
      "wss://hub.example.test/api/v1/ws/operations",
    ],
    [
      "scheme in capitals",
      "HTTPS://hub.example.test/api/v1",
      null,
      "HTTPS://hub.example.test/api/v1",
      "wss://hub.example.test/api/v1/ws/operations",
    ],
    [
      "mixed-case http",
      "Http://10.0.0.5:8765/api/v1//",
      undefined,
      "Http://10.0.0.5:8765/api/v1",
      "ws://10.0.0.5:8765/api/v1/ws/operations",
    ],
    [
      "explicit realtime address",
      "https://hub.example.test/api/v1",
      " wss://push.example.test/socket// ",
      "https://hub.example.test/api/v1",
      "wss://push.example.test/socket",
    ],
  ])("%s", (_case, api, realtime, expectedApi, expectedWs) => {
    setApiEndpoints(api, realtime);
    expect(getApiBase()).toBe(expectedApi);
    expect(getWsBase()).toBe(expectedWs);
  });

  it.each(["ftp://hub.example.test/api/v1", "hub.example.test/api/v1", "", "   "])(
    "refuses %j and keeps both addresses",
    (api) => {
      setApiEndpoints("https://kept.example.test/api/v1");
      expect(() => setApiEndpoints(api, "wss://other.example.test")).toThrow(ENDPOINT_SCHEME_ERROR);
      expect(getApiBase()).toBe("https://kept.example.test/api/v1");
      expect(getWsBase()).toBe("wss://kept.example.test/api/v1/ws/operations");
    },
  );
});

describe("healthUrl", () => {
  it.each([
    ["http://127.0.0.1:8765/api/v1", "http://127.0.0.1:8765/health"],
    ["https://hub.example.test/api/v1/", "https://hub.example.test/health"],
    ["HTTPS://HUB.example.test/api/v1", "HTTPS://HUB.example.test/health"],
    ["https://hub.example.test/api/v2", "https://hub.example.test/api/v2"],
    ["https://hub.example.test/api/v1/extra", "https://hub.example.test/api/v1/extra"],
  ])("%s gives %s", (base, expected) => {
    expect(healthUrl(base)).toBe(expected);
  });

  it("defaults to the current API base", () => {
    setApiEndpoints("https://hub.example.test/api/v1");
    expect(healthUrl()).toBe("https://hub.example.test/health");
  });
});

describe("request headers", () => {
  it("sends an empty bearer token, JSON content type and no-store to the API base", async () => {
    const fetchMock = stubFetch(() => answer('{"ok":true}', 200));
    await apiJson("/auth/me");
    const { address, init, headers } = sentRequest(fetchMock);
    expect(address).toBe("http://127.0.0.1:8765/api/v1/auth/me");
    expect(headers.get("Authorization")).toBe("Bearer ");
    expect(headers.get("Content-Type")).toBe("application/json");
    expect(init.cache).toBe("no-store");
  });

  it.each([
    ["form data keeps the browser's own content type", { body: new FormData() }, null],
    ["a page's content type stays", { headers: { "Content-Type": "text/csv" }, body: "a,b" }, "text/csv"],
    ["a JSON body gets the JSON type", { method: "PUT", body: "{}" }, "application/json"],
  ])("%s", async (_case, options, contentType) => {
    window.localStorage.setItem(TOKEN_KEY, "abc.def");
    const fetchMock = stubFetch(() => answer(null, 204));
    await apiJson("/x", options);
    const { init, headers } = sentRequest(fetchMock);
    expect(headers.get("Content-Type")).toBe(contentType);
    expect(headers.get("Authorization")).toBe("Bearer abc.def");
    expect(init.body).toBe(options.body);
  });

  it("overrides an Authorization header a page set", async () => {
    window.localStorage.setItem(TOKEN_KEY, "stored");
    const fetchMock = stubFetch(() => answer("{}", 200));
    await apiJson("/x", { headers: { Authorization: "Bearer other" } });
    expect(sentRequest(fetchMock).headers.get("Authorization")).toBe("Bearer stored");
  });
});

describe("answers", () => {
  it("gives nothing for 204 and the parsed body otherwise", async () => {
    stubFetch(() => answer(null, 204));
    await expect(apiJson("/x")).resolves.toBeUndefined();
    stubFetch(() => answer('[1,{"a":"b"}]', 200));
    await expect(apiJson("/x")).resolves.toEqual([1, { a: "b" }]);
  });

  it("fails with the parse error for a success that is not JSON", async () => {
    stubFetch(() => answer("<html>", 200));
    await expect(apiJson("/x")).rejects.toThrow(SyntaxError);
  });

  it.each([
    ["a detail sentence", '{"detail":"Dispatch order not found"}', 404, "Not Found", "Dispatch order not found"],
    [
      "an object detail with a message",
      '{"detail":{"message":"Database unavailable","checks":[]}}',
      503,
      "Service Unavailable",
      "Database unavailable",
    ],
    ["an empty detail", '{"detail":""}', 409, "Conflict", "Conflict"],
    [
      "an object detail without a message",
      '{"detail":{"message":""}}',
      503,
      "Service Unavailable",
      "Service Unavailable",
    ],
    [
      "a validation list: its first error's field and message",
      '{"detail":[{"type":"value_error","loc":["body","dispatch_recipients",1],"msg":"value is not a valid email address: An email address must have an @-sign."},{"loc":["body","smtp_port"],"msg":"Input should be less than or equal to 65535"}]}',
      422,
      "Unprocessable Entity",
      "dispatch_recipients: value is not a valid email address: An email address must have an @-sign.",
    ],
    [
      "a validation error inside a nested record",
      '{"detail":[{"loc":["body","thresholds","Urgent","en_route"],"msg":"Input should be greater than or equal to 1"}]}',
      422,
      "Unprocessable Entity",
      "thresholds.Urgent.en_route: Input should be greater than or equal to 1",
    ],
    [
      "a query parameter's error",
      '{"detail":[{"loc":["query","limit"],"msg":"Input should be a valid integer"}]}',
      422,
      "Unprocessable Entity",
      "query.limit: Input should be a valid integer",
    ],
    [
      "an error of the whole body",
      '{"detail":[{"loc":["body"],"msg":"JSON decode error"}]}',
      422,
      "Unprocessable Entity",
      "JSON decode error",
    ],
    [
      "a validation error without a loc",
      '{"detail":[{"msg":"Field required"}]}',
      422,
      "Unprocessable Entity",
      "Field required",
    ],
    ["an empty validation list", '{"detail":[]}', 422, "Unprocessable Entity", "Unprocessable Entity"],
    [
      "a list whose first entry has no message",
      '{"detail":[{"loc":["body","name"]},{"msg":"later"}]}',
      422,
      "Unprocessable Entity",
      "Unprocessable Entity",
    ],
    ["a body that is not JSON", "<html>Bad gateway</html>", 502, "Bad Gateway", "Bad Gateway"],
    ["no body and no status text", null, 500, "", ""],
  ])("shows %s", async (_case, body, status, statusText, message) => {
    stubFetch(() => answer(body, status, statusText));
    const failure = await apiJson("/x").catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe(message);
    expect(assign).not.toHaveBeenCalled();
  });

  it("drops the token and loads the sign-in page on 401, and still fails", async () => {
    window.localStorage.setItem(TOKEN_KEY, "expired");
    window.localStorage.setItem("teskar_theme", "day");
    stubFetch(() => answer('{"detail":"Could not validate credentials"}', 401, "Unauthorized"));
    await expect(apiDownload("/reports/export.csv")).rejects.toThrow("Could not validate credentials");
    expect(getToken()).toBe("");
    expect(window.localStorage.getItem("teskar_theme")).toBe("day");
    expect(assign).toHaveBeenCalledWith("/login");
  });

  it("loads the sign-in page once for all the refused requests and sockets of one page", async () => {
    window.localStorage.setItem(TOKEN_KEY, "refused");
    stubFetch(() => answer('{"detail":"Could not validate credentials"}', 401, "Unauthorized"));
    const refused = ["/auth/me", "/operations/inbox", "/officers/status"].map((path) => apiJson(path).catch(() => {}));
    await Promise.all(refused);
    signOut();
    expect(assign).toHaveBeenCalledTimes(1);
    expect(getToken()).toBe("");

    // The sign-in page is a page of its own: a token refused there signs out again.
    const nextPage = vi.fn();
    vi.stubGlobal("location", { ...window.location, assign: nextPage });
    window.localStorage.setItem(TOKEN_KEY, "refused again");
    await apiJson("/auth/me").catch(() => {});
    expect(nextPage).toHaveBeenCalledExactlyOnceWith("/login");
    expect(getToken()).toBe("");
  });

  it("passes a network failure on as the browser's error", async () => {
    stubFetch(() => Promise.reject(new TypeError("Failed to fetch")));
    await expect(apiJson("/x")).rejects.toThrow("Failed to fetch");
  });
});

describe("downloads", () => {
  it.each([
    ['attachment; filename="Report 1.pdf"', "Report 1.pdf"],
    ["attachment; filename*=UTF-8''Report%201.pdf", "Report 1.pdf"],
    ["attachment; FILENAME=roster.csv; size=10", "roster.csv"],
    ["attachment; filename*=utf-8''caf%C3%A9.docx", "café.docx"],
    ["attachment; filename=\"a.pdf\"; filename*=UTF-8''b.pdf", "b.pdf"],
    ["inline; filename=\"Rapport_.pdf\"; filename*=UTF-8''Rapport%C3%A9.pdf", "Rapporté.pdf"],
    ["attachment; filename*=UTF-8''R%C3%A9sum%C3%A9.docx; filename=\"R_sum_.docx\"", "Résumé.docx"],
    ["attachment; filename*=UTF-8'en'Notes%3B%20final.txt", "Notes; final.txt"],
    ['attachment; filename="say \\"hi\\".txt"', 'say "hi".txt'],
    ['attachment; filename="semi;colon.csv"', "semi;colon.csv"],
    ["attachment; filename=TESKAR_reports.csv", "TESKAR_reports.csv"],
    ['attachment; filename=""', "download"],
    ["inline", "download"],
    ["", "download"],
  ])("%j is saved as %j", (disposition, name) => {
    expect(downloadFileName(disposition)).toBe(name);
  });

  it.each([
    ["a named answer keeps its name", 'attachment; filename="RPT-1.pdf"', "RPT-1.pdf"],
    ["a nameless answer takes the page's fallback", "attachment", "RPT-1.fallback.pdf"],
  ])("%s", async (_case, disposition, saved) => {
    stubFetch(() => answer("%PDF", 200, "OK", { "Content-Disposition": disposition }));
    const download = await apiDownload("/reports/RPT-1/export/pdf");
    expect(downloadName(download, "RPT-1.fallback.pdf")).toBe(saved);
  });

  it("fails on a malformed percent sequence", async () => {
    stubFetch(() => answer("x", 200, "OK", { "Content-Disposition": "attachment; filename=bad%E0%A4%A.pdf" }));
    await expect(apiDownload("/x")).rejects.toThrow(URIError);
  });

  it("answers the bytes with the header's file name", async () => {
    stubFetch(() => answer("id,status\n", 200, "OK", { "Content-Disposition": 'attachment; filename="dispatch.csv"' }));
    const download = await apiDownload("/dispatch/export.csv");
    expect(download.filename).toBe("dispatch.csv");
    expect(await download.bytes.text()).toBe("id,status\n");
  });

  it("saves through a temporary link and releases the address a second later", () => {
    vi.useFakeTimers();
    const createObjectURL = vi.fn(() => "blob:teskar/1");
    const revokeObjectURL = vi.fn();
    vi.stubGlobal("URL", Object.assign(URL, { createObjectURL, revokeObjectURL }));
    const clicked: Array<{ href: string; download: string; attached: boolean }> = [];
    const click = vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push({ href: this.href, download: this.download, attached: this.isConnected });
    });
    try {
      saveDownload(new Blob(["x"]), "Report 1.pdf");
      expect(clicked).toEqual([{ href: "blob:teskar/1", download: "Report 1.pdf", attached: true }]);
      expect(document.querySelector("a[download]")).toBeNull();
      vi.advanceTimersByTime(999);
      expect(revokeObjectURL).not.toHaveBeenCalled();
      vi.advanceTimersByTime(1);
      expect(revokeObjectURL).toHaveBeenCalledWith("blob:teskar/1");
    } finally {
      click.mockRestore();
      vi.useRealTimers();
    }
  });
});

describe("apiPath and failureText", () => {
  it("percent-encodes each interpolated value and nothing else", () => {
    expect(apiPath`/reports/${"RPT 1#2/x"}/evidence/${7}`).toBe("/reports/RPT%201%232%2Fx/evidence/7");
    expect(apiPath`/users/${"a?b=c&d"}`).toBe("/users/a%3Fb%3Dc%26d");
  });

  it("keeps a crafted value inside its one segment of the route", () => {
    const path = apiPath`/reports/${"../users"}`;
    expect(path).toBe("/reports/..%2Fusers");
    expect(new URL(DEFAULT_API_BASE + path).pathname).toBe("/api/v1/reports/..%2Fusers");
  });

  it.each([".", ".."])("refuses the value %j, which a URL would read as a step up", (value) => {
    expect(() => apiPath`/reports/${value}/evidence`).toThrow(`Invalid path value "${value}"`);
    expect(apiPath`/reports/${value + "x"}`).toBe(`/reports/${value}x`);
  });

  it.each([
    ["an error's message", new Error("Insufficient role"), "Insufficient role"],
    ["an error without a message", new Error(""), "Unable to save."],
    ["a plain-text rejection", "denied by the shell", "Unable to save."],
    ["nothing", undefined, "Unable to save."],
  ])("%s", (_case, failure, text) => {
    expect(failureText(failure, "Unable to save.")).toBe(text);
  });
});
