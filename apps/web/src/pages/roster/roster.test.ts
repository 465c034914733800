import { describe, expect, it } from "vitest";
import { coverageRow, post, shift } from "./fixtures";
import {
  buildFormDefaults,
  commandFormFrom,
  copyFormDefaults,
  officersOf,
  postsForSite,
  rosterTabs,
  type BuildForm,
  type CommandForm,
} from "./rosterModel";
import {
  commandUpdateBody,
  createShiftsRequest,
  postsPath,
  rosterListPath,
  shiftActionRequest,
} from "./rosterRequests";
import {
  actionSavedText,
  copiedText,
  coverageBadge,
  createdText,
  postBadge,
  postToggledText,
  rosterFigures,
  shiftEntryTexts,
} from "./rosterTexts";

// Unit tests run in America/New_York.

describe("tabs by role", () => {
  it.each([
    ["super-admin", ["Roster", "Current coverage", "Posts", "Build roster", "Settings"]],
    ["manager", ["Roster", "Current coverage", "Posts", "Build roster", "Settings"]],
    ["supervisor", ["Roster", "Current coverage", "Posts", "Build roster"]],
    ["dispatcher", ["Roster", "Current coverage", "Build roster"]],
    ["staff", ["My schedule", "Current coverage"]],
    ["client", ["Roster", "Current coverage"]],
    [undefined, ["Roster", "Current coverage"]],
  ])("%s sees %j", (role, labels) => {
    expect(rosterTabs(role).map((tab) => tab.label)).toEqual(labels);
  });

  it("offers field roles only as officers, in the service's order", () => {
    const users = [
      "admin:super-admin",
      "supervisor:supervisor",
      "client:client",
      "staff:staff",
      "dispatcher:dispatcher",
      "manager:manager",
    ]
      .map((pair) => pair.split(":"))
      .map(([username, role]) => ({
        username,
        role,
        email: "",
        active: true,
        must_reset_password: false,
        receive_eos_email: false,
      }));
    expect(officersOf(users).map((user) => user.username)).toEqual(["supervisor", "staff", "manager"]);
  });
});

describe("form defaults", () => {
  it.each([
    ["on a quarter", "2026-01-15T09:00:00", "2026-01-15T09:00", "2026-01-15T17:00"],
    ["one minute past", "2026-01-15T09:01:30", "2026-01-15T09:15", "2026-01-15T17:15"],
    ["late evening, into the next day", "2026-01-15T23:59:00", "2026-01-16T00:00", "2026-01-16T08:00"],
    ["eight hours across the spring change", "2026-03-07T22:50:00", "2026-03-07T23:00", "2026-03-08T08:00"],
  ])("build form %s: %s starts %s and ends %s", (_case, now, start, end) => {
    const form = buildFormDefaults(new Date(now));
    expect([form.start, form.end]).toEqual([start, end]);
    expect(form).toMatchObject({
      usernames: ["staff"],
      site: "Main Facility",
      postId: "",
      shiftRole: "Security Officer",
    });
  });

  it("copies today's UTC date onto itself, which in New York's evening is already tomorrow", () => {
    expect(copyFormDefaults(new Date("2026-01-15T21:30:00"))).toEqual({
      sourceDate: "2026-01-16",
      targetDate: "2026-01-16",
      site: "",
    });
  });

  it("takes a selected shift's times into the command form as local wall-clock text", () => {
    const form = commandFormFrom(
      shift({ start_at: "2026-07-15T13:00:00Z", end_at: "2026-07-15T21:30:00Z", status: "Confirmed" }),
    );
    expect(form).toMatchObject({
      start: "2026-07-15T09:00",
      end: "2026-07-15T17:30",
      status: "Confirmed",
      override: false,
    });
  });
});

describe("header figures", () => {
  const figures = (...rows: Parameters<typeof coverageRow>[0][]) =>
    rosterFigures(
      null,
      rows.map((row) => coverageRow(row)),
      null,
    ).map((item) => [item.figure, item.small]);

  it("reads 0 and 0/0 before anything is loaded", () => {
    expect(figures()).toEqual([
      ["0", "0 checked in"],
      ["0/0", "Across active post windows"],
      ["0", "0 critical posts affected"],
      ["0", "0 late · 0 call-offs"],
    ]);
  });

  it("counts every checked-in officer but only the minimum of posts inside their window", () => {
    const shown = figures(
      { checked_in_now: 1, minimum_staff: 2, vacant_positions: 1, critical_post: true },
      { checked_in_now: 1, minimum_staff: 3, vacant_positions: 0, active_now: false },
      { checked_in_now: 0, minimum_staff: 1, vacant_positions: 1 },
    );
    expect(shown[1]).toEqual(["2/3", "Across active post windows"]);
    expect(shown[2]).toEqual(["2", "1 critical posts affected"]);
  });

  it("shows the day summary and the alert counters", () => {
    const summary = {
      assignments: 5,
      checked_in: 2,
      scheduled: 3,
      confirmed: 0,
      completed: 0,
      call_offs: 0,
      no_shows: 0,
      cancelled: 0,
      late: 1,
    };
    const alerts = { vacancies: 0, late: 1, call_offs: 2, no_shows: 0, unconfirmed: 4, total: 3 };
    const shown = rosterFigures(summary, [], alerts);
    expect([shown[0].figure, shown[0].small, shown[3].figure, shown[3].small]).toEqual([
      "5",
      "2 checked in",
      "3",
      "1 late · 2 call-offs",
    ]);
  });
});

describe("list entries", () => {
  it.each([
    [
      "a night shift with a post",
      shift({ start_at: "2026-01-15T03:00:00Z", end_at: "2026-01-15T11:30:00Z", post_name: "Gate" }),
      "staff · Gate",
      "Main Facility · 1/14/2026, 10:00:00 PM — 6:30 AM",
      "Security Officer · 8h 30m · SHF-20260115-0000000A",
    ],
    [
      "a summer day shift without a post",
      shift({ start_at: "2026-07-15T13:00:00Z", end_at: "2026-07-15T21:00:00Z" }),
      "staff · Unassigned post",
      "Main Facility · 7/15/2026, 9:00:00 AM — 5:00 PM",
      "Security Officer · 8h · SHF-20260115-0000000A",
    ],
  ])("%s", (_case, record, title, line, small) => {
    expect(shiftEntryTexts(record)).toEqual({ title, line, small });
  });
});

describe("success lines", () => {
  it.each([
    [1, "1 shift assignment created.", "1 assignment copied to 2026-02-01."],
    [2, "2 shift assignments created.", "2 assignments copied to 2026-02-01."],
  ])("%i", (count, created, copied) => {
    expect(createdText(count)).toBe(created);
    expect(copiedText(count, "2026-02-01")).toBe(copied);
  });

  it.each([
    ["confirm", "Shift confirm saved."],
    ["check-in", "Shift check in saved."],
    ["check-out", "Shift check out saved."],
    ["call-off", "Shift call off saved."],
  ] as const)("%s saves with %j", (action, text) => {
    expect(actionSavedText(action)).toBe(text);
  });

  it("names the post by what it was before the switch", () => {
    expect(postToggledText({ post_name: "Gate", active: true })).toBe("Gate deactivated.");
    expect(postToggledText({ post_name: "Gate", active: false })).toBe("Gate reactivated.");
  });
});

describe("badges", () => {
  it.each([
    [{ active_now: true, vacant_positions: 2 }, "2 vacant"],
    [{ active_now: true, vacant_positions: 0 }, "Covered"],
    [{ active_now: false, vacant_positions: 1 }, "Outside operating window"],
  ])("coverage %j reads %j", (row, text) => {
    expect(coverageBadge(row)).toBe(text);
  });

  it.each([
    [{ active: true, critical_post: true }, "Active critical"],
    [{ active: true, critical_post: false }, "Active"],
    [{ active: false, critical_post: true }, "Inactive"],
  ])("post %j reads %j", (record, text) => {
    expect(postBadge(record)).toBe(text);
  });
});

describe("load requests", () => {
  const now = new Date("2026-01-15T12:00:00.000Z");
  const query = (path: string) => Object.fromEntries(new URL(path, "http://x").searchParams);

  it("asks for two days back and 45 ahead in UTC, with the filters held", () => {
    expect(query(rosterListPath(now, { site: "North Gate", status: "Call-Off", username: "staff" }, true))).toEqual({
      start: "2026-01-13T12:00:00.000Z",
      end: "2026-03-01T12:00:00.000Z",
      site: "North Gate",
      status: "Call-Off",
      username: "staff",
    });
  });

  it("leaves empty filters out and the officer out for other roles", () => {
    expect(Object.keys(query(rosterListPath(now, { site: "", status: "", username: "staff" }, false)))).toEqual([
      "start",
      "end",
    ]);
  });

  it("asks for inactive posts only for command roles", () => {
    expect([postsPath(true), postsPath(false)]).toEqual([
      "/posts?include_inactive=true",
      "/posts?include_inactive=false",
    ]);
  });
});

describe("create request", () => {
  const posts = [
    post({ post_id: "POST-GATE", post_name: "Gate" }),
    post({ post_id: "POST-NORTH", site: "North Campus", post_name: "North Lobby" }),
    post({ post_id: "POST-OLD", post_name: "Old Dock", active: false }),
  ];
  const form = (fields: Partial<BuildForm>): BuildForm => ({
    ...buildFormDefaults(new Date("2026-01-15T08:50:00")),
    ...fields,
  });

  it("sends one officer to /roster with username, the times in UTC", () => {
    const request = createShiftsRequest(form({ postId: "POST-GATE", note: " keys " }), posts);
    expect(request).toEqual({
      path: "/roster",
      method: "POST",
      body: {
        start_at: "2026-01-15T14:00:00.000Z",
        end_at: "2026-01-15T22:00:00.000Z",
        username: "staff",
        site: "Main Facility",
        post_id: "POST-GATE",
        post_name: "Gate",
        shift_role: "Security Officer",
        note: " keys ",
        replacement_for: "",
      },
    });
  });

  it("sends two officers to /roster/bulk with usernames and no username", () => {
    const request = createShiftsRequest(
      form({ usernames: ["staff", "manager"], start: "2026-07-15T09:00", end: "2026-07-15T17:00" }),
      posts,
    );
    expect(request.path).toBe("/roster/bulk");
    expect(request.body).toMatchObject({
      usernames: ["staff", "manager"],
      start_at: "2026-07-15T13:00:00.000Z",
      end_at: "2026-07-15T21:00:00.000Z",
    });
    expect(request.body).not.toHaveProperty("username");
  });

  it.each([
    ["no post chosen", "", ""],
    ["a post of another site", "POST-NORTH", ""],
    ["an inactive post", "POST-OLD", ""],
  ])("sends an empty post name for %s", (_case, postId, name) => {
    expect(createShiftsRequest(form({ postId }), posts).body).toMatchObject({ post_id: postId, post_name: name });
  });
});

describe("command update body", () => {
  const form: CommandForm = {
    ...commandFormFrom(shift({ note: "Bring the radio" })),
    start: "2026-01-15T09:00",
    end: "2026-01-15T17:00",
  };

  it.each([[""], ["   "], ["\n"]])("sends no note for the blank note %j, so the shift keeps its own", (note) => {
    const body = commandUpdateBody(form, note);
    expect(body).not.toHaveProperty("note");
    expect(body).toMatchObject({
      start_at: "2026-01-15T14:00:00.000Z",
      end_at: "2026-01-15T22:00:00.000Z",
      status: "Scheduled",
    });
  });

  it("sends a typed note as typed, with the override as checked", () => {
    expect(commandUpdateBody({ ...form, override: true }, " Reassigned by command ")).toMatchObject({
      note: " Reassigned by command ",
      override_active_dispatch: true,
    });
  });

  it("sends a cleared time as it stands for the service to refuse", () => {
    expect(commandUpdateBody({ ...form, end: "" }, "").end_at).toBe("");
  });
});

describe("shift actions", () => {
  it.each([
    ["confirm", { path: "/roster/SHF%201/confirm", method: "POST" }],
    [
      "check-out",
      { path: "/roster/SHF%201/check-out", method: "POST", body: { note: "done", override_active_dispatch: false } },
    ],
  ] as const)("%s", (action, request) => {
    expect(shiftActionRequest("SHF 1", action, "done")).toEqual(request);
  });
});

describe("posts offered", () => {
  const posts = [post({ post_id: "A" }), post({ post_id: "B", site: "North" }), post({ post_id: "C", active: false })];
  it.each([
    ["Main Facility", ["A"]],
    ["North", ["B"]],
    ["", ["A", "B"]],
  ])("for %j: %j", (site, ids) => {
    expect(postsForSite(posts, site).map((item) => item.post_id)).toEqual(ids);
  });
});
