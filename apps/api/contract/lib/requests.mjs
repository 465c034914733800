// Valid requests built from an operation's declaration: path values from records made for
// the call, bodies sampled from the request schema (openapi-sampler) with the values that
// must name real records or moments put in, and the required query parameters.
import OpenAPISampler from "openapi-sampler";
import { dateAt, isoAt, sampleSite, unique } from "./world.mjs";

// How to get a valid value for a path parameter, by the segment before it and its name.
const pathValues = {
  "reports/{report_id}": (world) => world.report(),
  "evidence/{evidence_id}": (world, values) => world.evidence(values.report_id),
  "export/{format_name}": () => "pdf",
  "dispatch/{dispatch_id}": (world, values, path) =>
    path.endsWith("/acknowledge-escalation") ? world.escalatedOrder() : world.order(),
  "assignment-check/{username}": (world) => world.officer(),
  "history/{username}": (world) => world.officer(),
  "status/{username}": (world) => world.officer(),
  "users/{username}": (world) => world.officer(),
  "sos/{sos_id}": (world) => world.emergency(),
  "posts/{post_id}": (world) => world.rosterPost(),
  "roster/{shift_id}": (world, values, path) => world.shift({ checkedIn: path.endsWith("/check-out") }),
  "end-of-shift/{report_id}": (world) => world.endOfShift(),
  "sites/{site_id}": (world) => world.site(),
  "categories/{category_id}": (world) => world.category(),
  "backups/{filename}": (world) => world.backup(),
};

// Body fields whose sampled value would name no record or moment: by "Record.field" first,
// then by field name.
const bodyValues = {
  "LoginRequest.username": (world) => world.superAdmin,
  "LoginRequest.password": (world) => world.password,
  "PasswordGrantForm.username": (world) => world.superAdmin,
  "PasswordGrantForm.password": (world) => world.password,
  "UserCreate.username": () => unique("user."),
  "SiteCreate.name": () => unique("Site "),
  "SiteUpdate.name": () => unique("Site "),
  "CategoryCreate.category": () => unique("Category "),
  "CategoryUpdate.category": () => unique("Category "),
  "PostCreate.post_name": () => unique("Post "),
  "PostUpdate.post_name": () => unique("Post "),
  "ReportUpdate.assigned_to": () => "",
  "FollowUpCreate.assigned_to": () => "",
  "DispatchEscalationSettingsUpdate.thresholds": (world) => world.thresholds(),
  site: () => sampleSite,
  assigned_to: (world) => world.officer(),
  username: (world) => world.officer(),
  usernames: async (world) => [await world.officer()],
  linked_report_id: () => "",
  // Fresh officers are off duty: an order for one needs a reason.
  assignment_override_reason: () => "Contract check",
  post_id: () => "",
  replacement_for: () => "",
  default_start: () => "08:00",
  default_end: () => "16:00",
  start_at: () => isoAt(-10),
  end_at: () => isoAt(8 * 60),
  shift_start: () => isoAt(-8 * 60),
  shift_end: () => isoAt(0),
  source_date: () => dateAt(0),
  target_date: () => dateAt(90 + Math.floor(Math.random() * 3000)),
  expo_push_token: () => unique("ExponentPushToken[unit-test-") + "]",
  smtp_host: () => "127.0.0.1",
  smtp_port: () => 9,
};

/** The schema's component name, when it is a reference to one. */
const recordName = (schema) => schema?.$ref?.split("/").pop();

/** The media type and schema of the operation's request body, or nothing. */
export function requestBody(operation) {
  const content = operation.requestBody?.content;
  if (!content) return null;
  const [media, { schema }] = Object.entries(content)[0];
  return { media, schema, record: recordName(schema), required: operation.requestBody.required };
}

export class Requests {
  constructor(document, world) {
    this.document = document;
    this.world = world;
  }

  sample(schema) {
    return OpenAPISampler.sample(schema, { skipReadOnly: true, quiet: true }, this.document);
  }

  /** The value of each path parameter: `unknown` names one to give a value nothing has. */
  async pathValues(path, operation, unknown = null) {
    const values = {};
    for (const parameter of operation.parameters ?? []) {
      if (parameter.in !== "path") continue;
      const { name } = parameter;
      // After an unknown value the lookup fails there: the later ones need no record.
      if (name === unknown || (unknown && unknown in values)) {
        values[name] = parameter.schema.type === "integer" ? 987654321 : `unknown-${name}`;
        continue;
      }
      const segment = path.split("/{" + name + "}")[0].split("/").pop();
      const make = pathValues[`${segment}/{${name}}`];
      if (!make) throw new Error(`no way to get a valid ${segment}/{${name}} for ${path}`);
      values[name] = await make(this.world, values, path);
    }
    return values;
  }

  /** The request target: the path with `values` put in, and the required query parameters. */
  target(path, operation, values) {
    const filled = path.replace(/\{(\w+)\}/g, (_, name) => encodeURIComponent(values[name]));
    const query = new URLSearchParams();
    for (const parameter of operation.parameters ?? [])
      if (parameter.in === "query" && parameter.required)
        query.set(parameter.name, String(this.sample(parameter.schema)));
    const text = query.toString();
    return text ? `${filled}?${text}` : filled;
  }

  /** A valid body for the operation (undefined without one). */
  async body(operation) {
    const declared = requestBody(operation);
    if (!declared) return undefined;
    if (declared.media === "multipart/form-data") return this.files(declared.schema);
    const value = this.sample(declared.schema);
    for (const field of Object.keys(value)) {
      const make = bodyValues[`${declared.record}.${field}`] ?? bodyValues[field];
      if (make) value[field] = await make(this.world);
    }
    return value;
  }

  /** The component a reference names, or the schema itself. */
  resolved(schema) {
    const name = recordName(schema);
    return name ? this.document.components.schemas[name] : schema;
  }

  /** A multipart body with one small text file in each of the schema's file lists. */
  files(schema) {
    const form = new FormData();
    for (const [name, property] of Object.entries(this.resolved(schema).properties))
      if (property.items?.format === "binary")
        form.append(name, new Blob(["patrol note"], { type: "text/plain" }), "note.txt");
    return form;
  }

  /** A multipart body without any of its fields. */
  emptyForm() {
    const form = new FormData();
    form.append("comment", "no files");
    return form;
  }
}
