// Fails when modules of the web interface import each other in a circle, naming each circle.
//   node scripts/import-cycles.mjs [folder ...]      (default: src e2e scripts)
// Every import counts: static and dynamic (`import("…")`), values and types, since each ties
// one module's meaning to the other's. Only the tree's own modules are followed.
import { existsSync, readFileSync, readdirSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import ts from "typescript";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const EXTENSIONS = [".ts", ".tsx", ".mts", ".js", ".jsx", ".mjs"];

function sourceFiles(folder) {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return name === "node_modules" ? [] : sourceFiles(path);
    return EXTENSIONS.some((extension) => name.endsWith(extension)) && !name.endsWith(".d.ts") ? [path] : [];
  });
}

// The module file a relative specifier names, or null for a package or a file outside the tree.
function resolveSpecifier(from, specifier) {
  if (!specifier.startsWith(".")) return null;
  const base = resolve(dirname(from), specifier);
  const candidates = [base, ...EXTENSIONS.map((extension) => base + extension)];
  candidates.push(...EXTENSIONS.map((extension) => join(base, `index${extension}`)));
  return candidates.find((candidate) => existsSync(candidate) && statSync(candidate).isFile()) ?? null;
}

// The specifiers `file` imports or re-exports, dynamic imports included.
function importedSpecifiers(file, text = readFileSync(file, "utf8")) {
  const source = ts.createSourceFile(file, text, ts.ScriptTarget.Latest, false);
  const specifiers = [];
  const visit = (node) => {
    if ((ts.isImportDeclaration(node) || ts.isExportDeclaration(node)) && node.moduleSpecifier) {
      if (ts.isStringLiteral(node.moduleSpecifier)) specifiers.push(node.moduleSpecifier.text);
    } else if (
      ts.isCallExpression(node) &&
      node.expression.kind === ts.SyntaxKind.ImportKeyword &&
      node.arguments.length > 0 &&
      ts.isStringLiteralLike(node.arguments[0])
    ) {
      specifiers.push(node.arguments[0].text);
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
  return specifiers;
}

/** The graph's circles: each a list of files that reach one another (Tarjan's components). */
export function circles(graph) {
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  const found = [];
  let counter = 0;
  const connect = (file) => {
    index.set(file, counter);
    low.set(file, counter);
    counter += 1;
    stack.push(file);
    onStack.add(file);
    for (const next of graph.get(file) ?? []) {
      if (!index.has(next)) {
        connect(next);
        low.set(file, Math.min(low.get(file), low.get(next)));
      } else if (onStack.has(next)) {
        low.set(file, Math.min(low.get(file), index.get(next)));
      }
    }
    if (low.get(file) !== index.get(file)) return;
    const component = [];
    let member;
    do {
      member = stack.pop();
      onStack.delete(member);
      component.push(member);
    } while (member !== file);
    if (component.length > 1 || graph.get(file)?.has(file)) found.push(component.sort());
  };
  for (const file of graph.keys()) if (!index.has(file)) connect(file);
  return found;
}

// One way round a circle, from its first file back to it: what a reader follows to undo it.
function wayRound(graph, members) {
  const inside = new Set(members);
  const start = members[0];
  const previous = new Map([[start, null]]);
  const queue = [start];
  while (queue.length > 0) {
    const file = queue.shift();
    for (const next of graph.get(file) ?? []) {
      if (!inside.has(next)) continue;
      if (next === start) {
        const way = [start];
        for (let step = file; step !== null; step = previous.get(step)) way.unshift(step);
        return way;
      }
      if (!previous.has(next)) {
        previous.set(next, file);
        queue.push(next);
      }
    }
  }
  return members;
}

/** Each module under `folders` with the modules of the tree it imports. */
export function moduleGraph(folders) {
  const files = folders.flatMap((folder) => sourceFiles(resolve(root, folder)));
  return new Map(
    files.map((file) => [
      file,
      new Set(importedSpecifiers(file).flatMap((specifier) => resolveSpecifier(file, specifier) ?? [])),
    ]),
  );
}

function main(folders) {
  const graph = moduleGraph(folders);
  const found = circles(graph);
  const name = (file) => relative(root, file);
  if (found.length === 0) {
    console.log(`import-cycles: no circles among ${graph.size} modules`);
    return 0;
  }
  const count = found.reduce((sum, members) => sum + members.length, 0);
  console.error(`import-cycles: ${count} modules in ${found.length} circle(s):`);
  for (const members of found) {
    console.error(`  ${members.map(name).join(", ")}`);
    console.error(`    for example ${wayRound(graph, members).map(name).join(" -> ")}`);
  }
  return 1;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const folders = process.argv.slice(2);
  process.exitCode = main(folders.length > 0 ? folders : ["src", "e2e", "scripts"]);
}
