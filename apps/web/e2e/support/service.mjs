// Starts the built teskar-api on a loopback port with a fresh data directory, as the desktop
// program would, and stops it again.
import { spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { existsSync } from "node:fs";
import { mkdtemp, readFile, readdir, readlink, rm } from "node:fs/promises";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const webRoot = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const repoRoot = resolve(webRoot, "../..");

/** The service binary: TESKAR_API_BIN, else the test build's. */
export function apiBinary() {
  const binary = process.env.TESKAR_API_BIN || join(repoRoot, "build/test/bin/teskar-api");
  if (!existsSync(binary)) {
    throw new Error(`teskar-api not found at ${binary}: build it or set TESKAR_API_BIN`);
  }
  return binary;
}

/**
 * A loopback port that refuses every connection for as long as it is held: bound by a child
 * process that never listens, so no other program can take it meanwhile. `close()` frees it.
 */
export async function closedPort() {
  const holder = spawn(
    "python3",
    [
      "-c",
      "import socket,sys\ns=socket.socket()\ns.bind(('127.0.0.1',0))\nprint(s.getsockname()[1],flush=True)\nsys.stdin.read()",
    ],
    { stdio: ["pipe", "pipe", "inherit"] },
  );
  const port = await new Promise((done, fail) => {
    holder.stdout.once("data", (chunk) => done(Number(String(chunk).trim())));
    holder.once("exit", (code) => fail(new Error(`the port holder exited with ${code}`)));
  });
  return {
    port,
    close: () =>
      new Promise((done) => {
        holder.once("exit", done);
        holder.stdin.end();
      }),
  };
}

/** A loopback port nobody listens on right now. */
export async function freePort() {
  const server = createServer();
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  const { port } = server.address();
  await new Promise((done) => server.close(done));
  return port;
}

async function healthy(port) {
  try {
    const answer = await fetch(`http://127.0.0.1:${port}/health`);
    return answer.ok && (await answer.json()).status === "ok";
  } catch {
    return false;
  }
}

/** True when process `pid` holds the socket listening on 127.0.0.1:`port`. */
async function listensOn(pid, port) {
  const local = `0100007F:${port.toString(16).toUpperCase().padStart(4, "0")}`;
  const inodes = (await readFile("/proc/net/tcp", "utf8"))
    .split("\n")
    .slice(1)
    .map((line) => line.trim().split(/\s+/))
    .filter((fields) => fields[1] === local && fields[3] === "0A")
    .map((fields) => `socket:[${fields[9]}]`);
  const descriptors = await readdir(`/proc/${pid}/fd`).catch(() => []);
  for (const descriptor of descriptors) {
    const target = await readlink(`/proc/${pid}/fd/${descriptor}`).catch(() => "");
    if (inodes.includes(target)) return true;
  }
  return false;
}

async function waitFor(condition, what, timeoutMs = 20_000) {
  const deadline = Date.now() + timeoutMs;
  while (!(await condition())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((done) => setTimeout(done, 50));
  }
}

/**
 * A running service. `port` defaults to a free one; the seeded accounts' password is
 * `password`. With `credentialVault: false` it finds no credential vault, whatever session
 * bus the machine has (no bus address, an empty runtime folder). `stop()` ends it, `start()`
 * starts it again on the same port and data directory, `close()` stops it and removes the data
 * directory.
 */
export async function startService({ port, credentialVault = true } = {}) {
  const dataDir = await mkdtemp(join(tmpdir(), "teskar-web-"));
  const noVault = {};
  if (!credentialVault) {
    noVault.DBUS_SESSION_BUS_ADDRESS = undefined;
    noVault.XDG_RUNTIME_DIR = await mkdtemp(join(tmpdir(), "teskar-web-runtime-"));
  }
  const service = {
    port: port ?? (await freePort()),
    dataDir,
    password: `pw-${randomBytes(9).toString("base64url")}`,
    child: null,
    log: "",
    get origin() {
      return `http://127.0.0.1:${this.port}`;
    },
    get apiUrl() {
      return `${this.origin}/api/v1`;
    },
    async start() {
      const child = spawn(apiBinary(), [], {
        env: {
          ...process.env,
          ...noVault,
          TESKAR_DESKTOP_DATA_DIR: dataDir,
          TESKAR_DESKTOP_API_PORT: String(this.port),
          TESKAR_SEED_PASSWORD: this.password,
          // The desktop service admits these origins anyway; said here for a plain service too.
          CORS_ORIGINS: "http://localhost:3000,http://127.0.0.1:3000",
        },
        stdio: ["ignore", "pipe", "pipe"],
      });
      child.stdout.on("data", (chunk) => (this.log += chunk));
      child.stderr.on("data", (chunk) => (this.log += chunk));
      this.child = child;
      // "close": the output is read to its end, so the log holds why it ended.
      let closed = false;
      const exited = new Promise((done) => child.once("close", done)).then(() => (closed = true));
      const ended = () => closed;
      // The port was free when chosen, so another service may answer on it until this one
      // fails to bind: only this child's own listening socket counts.
      const ours = async () => ended() || ((await healthy(this.port)) && (await listensOn(child.pid, this.port)));
      await Promise.race([waitFor(ours, `teskar-api on port ${this.port}`), exited]);
      if (ended()) throw new Error(`teskar-api exited with ${child.exitCode ?? child.signalCode}:\n${this.log}`);
    },
    async stop() {
      const child = this.child;
      if (!child || child.exitCode !== null || child.signalCode !== null) return;
      const exited = new Promise((done) => child.once("exit", done));
      child.kill("SIGTERM");
      const timer = setTimeout(() => child.kill("SIGKILL"), 5_000);
      await exited;
      clearTimeout(timer);
      this.child = null;
    },
    async close() {
      await this.stop();
      await rm(dataDir, { recursive: true, force: true });
      if (noVault.XDG_RUNTIME_DIR) await rm(noVault.XDG_RUNTIME_DIR, { recursive: true, force: true });
    },
    /** The installation's token-signing key. */
    signingKey() {
      return readFile(join(dataDir, ".desktop-jwt-secret"), "utf8");
    },
  };
  // A chosen port may be taken by another program before the service binds it.
  for (let attempt = 1; ; attempt += 1) {
    try {
      await service.start();
      return service;
    } catch (error) {
      if (port !== undefined || attempt === 5 || !service.log.includes("Address already in use")) throw error;
      service.log = "";
      service.port = await freePort();
    }
  }
}
