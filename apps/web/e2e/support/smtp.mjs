// A local SMTP sink (aiosmtpd's debugging server, from Debian's python3-aiosmtpd) that keeps
// every message it receives, for tests that send e-mail through the service's SMTP settings.
import { spawn } from "node:child_process";
import { connect } from "node:net";
import { freePort } from "./service.mjs";

// Debian's interpreter, which has the module (a python3 earlier on PATH may not).
const PYTHON = "/usr/bin/python3";
const BEGIN = "---------- MESSAGE FOLLOWS ----------";
const END = "------------ END MESSAGE ------------";

const listening = (port) =>
  new Promise((done) => {
    const socket = connect(port, "127.0.0.1");
    socket.once("connect", () => {
      socket.destroy();
      done(true);
    });
    socket.once("error", () => done(false));
  });

/**
 * A running sink on a free loopback port. `messages()` answers the messages received so far,
 * each as `{ headers, body }` (header names in lower case), `output()` all it printed;
 * `close()` stops it.
 */
export async function startSmtpSink() {
  const port = await freePort();
  const child = spawn(PYTHON, ["-u", "-m", "aiosmtpd", "-n", "-l", `127.0.0.1:${port}`], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  child.stdout.on("data", (chunk) => (output += chunk));
  child.stderr.on("data", (chunk) => (output += chunk));
  const deadline = Date.now() + 15_000;
  while (!(await listening(port))) {
    if (child.exitCode !== null) throw new Error(`aiosmtpd exited with ${child.exitCode}:\n${output}`);
    if (Date.now() > deadline) throw new Error(`aiosmtpd did not listen on ${port}:\n${output}`);
    await new Promise((done) => setTimeout(done, 50));
  }
  return {
    port,
    output: () => output,
    messages() {
      return output
        .split(BEGIN)
        .slice(1)
        .filter((part) => part.includes(END))
        .map((part) => {
          const text = part.slice(0, part.indexOf(END)).replace(/^\r?\n/, "");
          const split = text.search(/\r?\n\r?\n/);
          const headers = {};
          for (const line of text.slice(0, split).split(/\r?\n(?![ \t])/)) {
            const colon = line.indexOf(":");
            if (colon > 0) headers[line.slice(0, colon).toLowerCase()] = line.slice(colon + 1).trim();
          }
          return { headers, body: text.slice(split).trim() };
        });
    },
    async close() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      const exited = new Promise((done) => child.once("exit", done));
      child.kill("SIGTERM");
      await exited;
    },
  };
}
