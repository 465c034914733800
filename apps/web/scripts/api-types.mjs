// Writes src/lib/api-schema.ts from the /openapi.json of the built teskar-api, or with --check
// fails when the checked-in file differs from what the service describes now.
//   node scripts/api-types.mjs [--check]     (TESKAR_API_BIN chooses the service binary)
import { readFile, writeFile } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import openapiTS, { astToString } from "openapi-typescript";
import { startService } from "../e2e/support/service.mjs";

const target = join(resolve(dirname(fileURLToPath(import.meta.url)), ".."), "src/lib/api-schema.ts");
const check = process.argv.includes("--check");

const service = await startService();
let description;
try {
  const answer = await fetch(`${service.origin}/openapi.json`);
  if (!answer.ok) throw new Error(`/openapi.json answered ${answer.status}`);
  description = await answer.json();
} finally {
  await service.close();
}

const generated =
  "// Generated from teskar-api's /openapi.json by `npm run generate:api-types`; do not edit.\n" +
  astToString(await openapiTS(description, { enumValues: true }));

if (check) {
  const current = await readFile(target, "utf8").catch(() => "");
  if (current !== generated) {
    console.error("src/lib/api-schema.ts is stale against the built teskar-api: run `npm run generate:api-types`");
    process.exit(1);
  }
  console.log("src/lib/api-schema.ts matches the built teskar-api");
} else {
  await writeFile(target, generated);
  console.log(`wrote ${target}`);
}
