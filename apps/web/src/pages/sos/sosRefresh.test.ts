// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { EmergencyOut, GPSOut } from "../../lib/records";
import { emergency } from "../../components/SosAlarmOverlay/emergencyFixture";
import { position } from "./sosFixture";
import { applyRefresh, EMPTY_CENTER, fetchCommandData, realtimeTrigger, type RefreshInputs } from "./sosRefresh";

const ACTIVE = emergency({ sos_id: "SOS-ACTIVE", status: "Active", created_at: "2025-03-01T10:00:00Z" });
const NEWER_ACK = emergency({ sos_id: "SOS-ACK", status: "Acknowledged", created_at: "2025-03-01T11:00:00Z" });
const RESOLVED = emergency({ sos_id: "SOS-DONE", status: "Resolved", resolved_by: "dispatcher" });

type Answer = { body: unknown } | { failure: string };

/** A service of fixed answers by path; records what was asked. */
function service(answers: Record<string, Answer>) {
  const asked: string[] = [];
  const get = async <T>(path: string): Promise<T> => {
    asked.push(path);
    const answer = answers[path] ?? { failure: "Emergency event not found" };
    if ("failure" in answer) throw new Error(answer.failure);
    return answer.body as T;
  };
  return { get, asked };
}

const LISTS = {
  "/mobile/sos/active": { body: [NEWER_ACK, ACTIVE] },
  "/gps": { body: [position()] },
};
const inputs = (fields: Partial<RefreshInputs> = {}): RefreshInputs => ({
  focused: null,
  requestedId: "",
  withPositions: true,
  ...fields,
});

describe("which emergency a refresh focuses", () => {
  it.each<[string, Partial<RefreshInputs>, Record<string, Answer>, string | null, string[]]>([
    ["the newest Active one with nothing asked for", {}, {}, "SOS-ACTIVE", []],
    ["the requested one when queued", { requestedId: "SOS-ACK" }, {}, "SOS-ACK", []],
    ["the focused one over the requested one", { focused: NEWER_ACK, requestedId: "SOS-ACTIVE" }, {}, "SOS-ACK", []],
    [
      "a requested one no longer open, fetched by its id",
      { requestedId: "SOS-DONE" },
      { "/mobile/sos/SOS-DONE": { body: RESOLVED } },
      "SOS-DONE",
      ["/mobile/sos/SOS-DONE"],
    ],
    [
      "the first queued when the requested one cannot be fetched",
      { requestedId: "SOS-GONE" },
      {},
      "SOS-ACTIVE",
      ["/mobile/sos/SOS-GONE"],
    ],
    [
      "a focused one resolved elsewhere, fetched in its new state",
      { focused: emergency({ sos_id: "SOS-DONE", status: "Active" }) },
      { "/mobile/sos/SOS-DONE": { body: RESOLVED } },
      "SOS-DONE",
      ["/mobile/sos/SOS-DONE"],
    ],
    ["a closed focused one kept as it is, without a request", { focused: RESOLVED }, {}, "SOS-DONE", []],
    [
      "an id that needs encoding",
      { requestedId: "SOS/../x" },
      { "/mobile/sos/SOS%2F..%2Fx": { body: RESOLVED } },
      "SOS-DONE",
      ["/mobile/sos/SOS%2F..%2Fx"],
    ],
  ])("%s", async (_case, given, extra, focusedId, lookups) => {
    const fake = service({ ...LISTS, ...extra });
    const outcome = await fetchCommandData(fake.get, inputs(given));
    expect(outcome.ok && outcome.focused?.sos_id).toBe(focusedId);
    expect(fake.asked.filter((path) => path.startsWith("/mobile/sos/") && path !== "/mobile/sos/active")).toEqual(
      lookups,
    );
  });

  it("focuses none with an empty queue and nothing asked for", async () => {
    const fake = service({ "/mobile/sos/active": { body: [RESOLVED] }, "/gps": { body: [] } });
    const outcome = await fetchCommandData(fake.get, inputs());
    expect(outcome).toEqual({ ok: true, queue: [], focused: null, positions: { ok: true, list: [] } });
  });
});

describe("failures and what they keep", () => {
  const shown = { ...EMPTY_CENTER, queue: [ACTIVE], focused: ACTIVE, positions: [position()], gpsWarning: "old" };

  it("a failed list keeps queue, focus and positions and sets only the error text", async () => {
    const fake = service({ "/mobile/sos/active": { failure: "Database is locked" }, "/gps": { body: [] } });
    const next = applyRefresh(shown, await fetchCommandData(fake.get, inputs({ focused: ACTIVE })));
    expect(next).toEqual({ ...shown, error: "Database is locked" });
  });

  it("a failure without a message shows the page's own sentences", async () => {
    const get = async <T>(path: string): Promise<T> => {
      throw path === "/gps" ? new Error("") : "not an error";
    };
    expect(await fetchCommandData(get, inputs())).toEqual({
      ok: false,
      error: "Unable to load emergency command data",
    });
    const listOnly = async <T>(path: string): Promise<T> => {
      if (path === "/gps") throw new Error("");
      return [] as T;
    };
    const outcome = await fetchCommandData(listOnly, inputs());
    expect(outcome.ok && outcome.positions).toEqual({ ok: false, warning: "Unable to refresh officer GPS" });
  });

  it("a failed position list keeps the old positions under the warning; the next one clears it", async () => {
    const failing = service({ ...LISTS, "/gps": { failure: "Insufficient role" } });
    const warned = applyRefresh(
      { ...shown, error: "earlier" },
      await fetchCommandData(failing.get, inputs({ focused: ACTIVE })),
    );
    expect(warned).toMatchObject({ positions: shown.positions, gpsWarning: "Insufficient role", error: "" });
    const fresh: GPSOut[] = [position({ age_seconds: 1 })];
    const healed = applyRefresh(
      warned,
      await fetchCommandData(service({ ...LISTS, "/gps": { body: fresh } }).get, inputs()),
    );
    expect(healed).toMatchObject({ positions: fresh, gpsWarning: "" });
  });

  it("without positions asked for, sends no /gps and leaves positions and warning alone", async () => {
    const fake = service(LISTS);
    const held = { ...shown, gpsWarning: "" };
    const next = applyRefresh(held, await fetchCommandData(fake.get, inputs({ withPositions: false })));
    expect(fake.asked).toEqual(["/mobile/sos/active"]);
    expect(next.positions).toBe(held.positions);
    expect(next.queue.map((item: EmergencyOut) => item.sos_id)).toEqual(["SOS-ACTIVE", "SOS-ACK"]);
  });
});

describe("realtime messages", () => {
  it.each([
    [{ type: "sos.activated", entity_id: "SOS-1" }, "change"],
    [{ type: "sos.acknowledged", entity_id: "SOS-1" }, "refresh"],
    [{ type: "sos.resolved" }, "refresh"],
    [{ type: "sos.cancelled" }, "refresh"],
    [{ type: "gps.updated", entity_id: "staff" }, "refresh"],
    [{ type: "gps.settings" }, null],
    [{ type: "dispatch.updated" }, null],
    [{ type: "connected", username: "dispatcher" }, null],
    [{ type: "sosactivated" }, null],
    [{ type: 5 }, null],
    [null, null],
  ])("%o: %s", (message, trigger) => {
    expect(realtimeTrigger(message)).toBe(trigger);
  });
});
