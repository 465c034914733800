// The import-circle check on small trees of its own: which imports tie modules together.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, relative } from "node:path";
import { after, describe, test } from "node:test";
import { circles, moduleGraph } from "./import-cycles.mjs";

const trees = [];
after(() => trees.forEach((tree) => rmSync(tree, { recursive: true, force: true })));

/** The circles of a tree made of `files` (path → source), as sorted relative paths. */
function circlesOf(files) {
  const tree = mkdtempSync(join(tmpdir(), "import-cycles-"));
  trees.push(tree);
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(tree, path)), { recursive: true });
    writeFileSync(join(tree, path), text);
  }
  return circles(moduleGraph([tree])).map((members) => members.map((file) => relative(tree, file)));
}

describe("import circles", () => {
  const cases = [
    ["a straight line has none", { "a.ts": 'import { b } from "./b";', "b.ts": "export const b = 1;" }, []],
    [
      "two modules importing each other",
      { "a.ts": 'import { b } from "./b";', "b.ts": 'import { a } from "./a";\nexport const b = a;' },
      [["a.ts", "b.ts"]],
    ],
    [
      "a dynamic import closes a circle",
      { "registry.ts": 'const page = () => import("./pages/page");', "pages/page.tsx": 'import "../registry";' },
      [["pages/page.tsx", "registry.ts"]],
    ],
    [
      "a type-only import closes a circle",
      { "a.ts": 'import type { B } from "./b";', "b.ts": 'import { a } from "./a.ts";\nexport type B = 1;' },
      [["a.ts", "b.ts"]],
    ],
    [
      "a re-export closes a circle, through a folder's index",
      { "lib/index.ts": 'export * from "../c";', "c.ts": 'import { x } from "./lib";' },
      [["c.ts", "lib/index.ts"]],
    ],
    ["a module importing itself", { "self.ts": 'import "./self";' }, [["self.ts"]]],
    ["packages and files outside the tree are not followed", { "a.ts": 'import "react";\nimport "../x";' }, []],
    [
      "a circle of three, and a module beside it that only joins it",
      {
        "a.ts": 'import "./b";',
        "b.ts": 'import "./c";',
        "c.ts": 'import "./a";',
        "d.ts": 'import "./a";',
      },
      [["a.ts", "b.ts", "c.ts"]],
    ],
    [
      "an import inside a comment or a string is not one",
      { "a.ts": '// import "./a";\nconst s = "import(\'./a\')";' },
      [],
    ],
  ];
  for (const [name, files, expected] of cases) {
    test(name, () => assert.deepEqual(circlesOf(files), expected));
  }
});
