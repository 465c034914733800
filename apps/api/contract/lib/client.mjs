// Requests to the service under test: JSON, form and multipart bodies, and the answer read
// whole with its status and media type.

/** One answer: `status`, `type` (the Content-Type, or "" without a body), `text`, `bytes`. */
async function read(response) {
  const bytes = Buffer.from(await response.arrayBuffer());
  return {
    status: response.status,
    type: response.headers.get("content-type") ?? "",
    bytes,
    text: bytes.toString("utf8"),
    json() {
      return JSON.parse(this.text);
    },
  };
}

/** A body in one of the declared media types; `value` is an object (a FormData for files). */
function encoded(media, value) {
  if (value === undefined) return {};
  if (media === "application/x-www-form-urlencoded")
    return { body: new URLSearchParams(value).toString(), type: media };
  if (media === "multipart/form-data") return { body: value };
  return { body: typeof value === "string" ? value : JSON.stringify(value), type: "application/json" };
}

export class Client {
  constructor(origin) {
    this.origin = origin;
  }

  /**
   * `method` on `path` (with its query already in it) with the bearer `token` ("" for none,
   * or any text to send as it is) and `value` in `media`.
   */
  async call(method, path, { token = "", media = "application/json", value } = {}) {
    const { body, type } = encoded(media, value);
    const headers = {};
    if (token) headers.Authorization = `Bearer ${token}`;
    if (type) headers["Content-Type"] = type;
    return read(await fetch(this.origin + path, { method: method.toUpperCase(), headers, body }));
  }

  /** The JSON of a call that must succeed (setting up what an operation needs). */
  async ok(method, path, options) {
    const answer = await this.call(method, path, options);
    if (answer.status >= 300)
      throw new Error(`${method.toUpperCase()} ${path} answered ${answer.status}: ${answer.text}`);
    return answer.status === 204 ? null : answer.json();
  }
}
