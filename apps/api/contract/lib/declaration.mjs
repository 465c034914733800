// What /openapi.json declares of one operation's answers, and the check of a real answer
// against it: status, media type and body (JSON Schema 2020-12 through ajv).
import Ajv2020 from "ajv/dist/2020.js";
import addFormats from "ajv-formats";

const componentsId = "teskar-components.json";

// "#/components/schemas/X" as a reference into the one schema that holds the components.
function relinked(schema) {
  if (Array.isArray(schema)) return schema.map(relinked);
  if (schema === null || typeof schema !== "object") return schema;
  const copy = {};
  for (const [key, value] of Object.entries(schema))
    copy[key] =
      key === "$ref" && typeof value === "string" && value.startsWith("#/components/schemas/")
        ? `${componentsId}#/$defs/${value.slice("#/components/schemas/".length)}`
        : relinked(value);
  return copy;
}

/** The declaration of a whole description: one validator per answer schema, compiled once. */
export class Declaration {
  constructor(document) {
    this.document = document;
    // strict: the description's own keywords must all be known to a 2020-12 validator.
    this.ajv = new Ajv2020({ strict: true, allErrors: true });
    addFormats(this.ajv);
    // OpenAPI's binary strings are file answers, never JSON.
    this.ajv.addFormat("binary", true);
    this.ajv.addSchema({ $id: componentsId, $defs: relinked(document.components?.schemas ?? {}) });
    this.validators = new Map();
  }

  /** Every operation: { method, path, operation }, in the order of the document. */
  operations() {
    const found = [];
    for (const [path, item] of Object.entries(this.document.paths))
      for (const [method, operation] of Object.entries(item)) found.push({ method, path, operation });
    return found;
  }

  validator(schema) {
    const key = JSON.stringify(schema);
    if (!this.validators.has(key)) this.validators.set(key, this.ajv.compile(relinked(schema)));
    return this.validators.get(key);
  }

  /**
   * The faults of `answer` against the operation's declared answers, as sentences (none
   * when it answers as declared).
   */
  faults(operation, answer) {
    const declared = operation.responses[String(answer.status)];
    if (!declared) return [`status ${answer.status} is not declared (${answer.text.slice(0, 200)})`];
    const content = declared.content;
    if (!content) return answer.bytes.length ? [`status ${answer.status} declares no body`] : [];
    const media = content[answer.type];
    if (!media) return [`media type "${answer.type}" is not one of ${Object.keys(content).join(", ")}`];
    if (media.schema?.format === "binary")
      return answer.bytes.length ? [] : ["the file answer is empty"];
    let body;
    try {
      body = answer.json();
    } catch {
      return [`the ${answer.type} body is not JSON: ${answer.text.slice(0, 200)}`];
    }
    const validate = this.validator(media.schema);
    if (validate(body)) return [];
    return validate.errors.map(
      (error) => `body ${error.instancePath || "/"} ${error.message} (${JSON.stringify(error.params)})`,
    );
  }
}
