// A local SMTP server that accepts every message and keeps what it printed (aiosmtpd's
// debugging handler writes each message with its headers to standard output).
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { connect } from "node:net";
import { freePort } from "./service.mjs";

// Debian's python3 carries python3-aiosmtpd; another python3 on the search path may not.
const PYTHON = existsSync("/usr/bin/python3") ? "/usr/bin/python3" : "python3";

function accepts(port) {
  return new Promise((done) => {
    const socket = connect(port, "127.0.0.1");
    socket.once("connect", () => {
      socket.destroy();
      done(true);
    });
    socket.once("error", () => done(false));
  });
}

/** A running sink on a free loopback port: `port`, `output()` (all it printed so far), `close()`. */
export async function startSmtpSink() {
  const port = await freePort();
  let output = "";
  const child = spawn(PYTHON, ["-m", "aiosmtpd", "-n", "-l", `127.0.0.1:${port}`], {
    env: { ...process.env, PYTHONUNBUFFERED: "1" },
    stdio: ["ignore", "pipe", "pipe"],
  });
  child.stdout.on("data", (chunk) => (output += chunk));
  child.stderr.on("data", (chunk) => (output += chunk));
  const deadline = Date.now() + 15_000;
  while (!(await accepts(port))) {
    if (child.exitCode !== null) throw new Error(`aiosmtpd exited with ${child.exitCode}:\n${output}`);
    if (Date.now() > deadline) throw new Error(`aiosmtpd did not listen on ${port}:\n${output}`);
    await new Promise((done) => setTimeout(done, 50));
  }
  return {
    port,
    output: () => output,
    async close() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      const exited = new Promise((done) => child.once("exit", done));
      child.kill("SIGTERM");
      await exited;
    },
  };
}
