// The build's HTML documents: one per page path, so that a served folder without fallback rules
// (and the desktop program's table) finds each route's document under its own name. Each is the
// entry document with `modulepreload` links for the chunks its page draws first (the frame and
// the page's screen, with the chunks they import), so they are fetched beside the entry instead
// of after it.

import { readFileSync } from "node:fs";
import { mkdir, readFile, writeFile } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import ts from "typescript";
import type { Plugin, Rollup } from "vite";

type OutputBundle = Rollup.OutputBundle;
type OutputChunk = Rollup.OutputChunk;

export interface PageDocumentsOptions {
  // Document path in the build → the route it opens ("/" for the entry document itself).
  documents: Readonly<Record<string, string>>;
  // The table of framed pages (objects with a literal `path` and a `screen` that imports its module).
  registry: string;
  // The frame's module, drawn around every page but the sign-in page.
  frame: string;
  // The page of routes the registry does not hold.
  notFound: string;
  // The route the sign-in page leads to, whose chunks its document preloads.
  afterSignIn: string;
  signIn: string;
}

/** Route → module file of each page in the registry, read from its source. */
export function registryScreens(registry: string): Map<string, string> {
  const source = ts.createSourceFile(registry, readFileSync(registry, "utf8"), ts.ScriptTarget.ES2022, true);
  const screens = new Map<string, string>();
  const importedModule = (node: ts.Node): string | undefined => {
    if (
      ts.isCallExpression(node) &&
      node.expression.kind === ts.SyntaxKind.ImportKeyword &&
      node.arguments.length === 1 &&
      ts.isStringLiteral(node.arguments[0])
    )
      return node.arguments[0].text;
    return ts.forEachChild(node, importedModule);
  };
  const visit = (node: ts.Node): void => {
    if (ts.isObjectLiteralExpression(node)) {
      const property = (name: string) =>
        node.properties.find(
          (member): member is ts.PropertyAssignment =>
            ts.isPropertyAssignment(member) && ts.isIdentifier(member.name) && member.name.text === name,
        );
      const path = property("path");
      const screen = property("screen");
      const module = screen && importedModule(screen.initializer);
      if (path && ts.isStringLiteral(path.initializer) && module) {
        screens.set(path.initializer.text, resolve(dirname(registry), module));
      }
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
  return screens;
}

// Chunk files `chunk` needs besides the entry, itself first.
function chunkFiles(chunk: OutputChunk, bundle: OutputBundle, entry: OutputChunk): string[] {
  const files: string[] = [];
  const add = (fileName: string) => {
    if (fileName === entry.fileName || files.includes(fileName) || entry.imports.includes(fileName)) return;
    files.push(fileName);
    const imported = bundle[fileName];
    if (imported?.type === "chunk") imported.imports.forEach(add);
  };
  add(chunk.fileName);
  return files;
}

/** Writes every document of `options.documents` after the bundle, each with its preloads. */
export function pageDocuments(options: PageDocumentsOptions): Plugin {
  let outDir = "dist";
  let base = "/";
  return {
    name: "teskar-page-documents",
    apply: "build",
    configResolved(config) {
      outDir = config.build.outDir;
      base = config.base;
    },
    async writeBundle(_output, bundle) {
      const chunks = Object.values(bundle).filter((item): item is OutputChunk => item.type === "chunk");
      const entry = chunks.find((chunk) => chunk.isEntry);
      if (!entry) throw new Error("the build has no entry chunk");
      // Module file (without its extension) → the chunk holding it.
      const byModule = new Map<string, OutputChunk>();
      const withoutExtension = (module: string) => module.replace(/\.[cm]?[jt]sx?$/, "");
      for (const chunk of chunks) for (const module of chunk.moduleIds) byModule.set(withoutExtension(module), chunk);
      const chunkOf = (module: string) => {
        const chunk = byModule.get(withoutExtension(module));
        if (!chunk) throw new Error(`no chunk holds ${module}`);
        return chunk;
      };
      const screens = registryScreens(options.registry);
      const screenOf = (route: string) =>
        screens.get(route === options.signIn ? options.afterSignIn : route) ?? options.notFound;

      const template = await readFile(join(outDir, "index.html"), "utf8");
      const entryTag = template.match(/<script type="module"[^>]*><\/script>\n?/);
      if (!entryTag) throw new Error("index.html has no module script");
      for (const [document, route] of Object.entries(options.documents)) {
        const files: string[] = [];
        for (const module of [options.frame, screenOf(route)])
          for (const file of chunkFiles(chunkOf(module), bundle, entry)) if (!files.includes(file)) files.push(file);
        const indent = template.slice(template.lastIndexOf("\n", entryTag.index) + 1, entryTag.index);
        const links = files
          .map((file) => `${indent}<link rel="modulepreload" crossorigin href="${base}${file}">\n`)
          .join("");
        const at = entryTag.index! + entryTag[0].length;
        const target = join(outDir, document);
        await mkdir(dirname(target), { recursive: true });
        await writeFile(target, template.slice(0, at) + links + template.slice(at));
      }
    },
  };
}
