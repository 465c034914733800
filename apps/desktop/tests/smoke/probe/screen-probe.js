// The screen probe of the "screens" smoke scenario, loaded by every page of a test build of the
// web interface (with axe-core beside it). It walks the framed screens in the night theme, then
// the day theme, from inside the desktop window: F8 (pressed by the test) starts the walk on a
// signed-in page and moves on to the next screen. On each screen it waits until the page is
// still, runs axe-core, measures the first drop-downs, saves what it found as the download
// probe-<n>.json, and waits for the test's F8. F9 saves where the window is (its path and its
// page's heading) as where.json.
(() => {
  const PLAN_KEY = "teskar-screen-probe";
  const SCREENS = [
    "/",
    "/inbox",
    "/dispatch",
    "/sos",
    "/gps",
    "/roster",
    "/end-of-shift",
    "/reports",
    "/reports/new",
    "/report-detail?reportId=",
    "/follow-up",
    "/admin/users",
    "/admin/sites",
    "/admin/categories",
    "/settings",
  ];
  const THEMES = ["night", "day"];
  // The product marks are logotypes, excluded as in the browser suites.
  const LOGOTYPES = [[".brand-mark"], [".desktop-startup-mark"]];
  const QUIET_MS = 1000;
  const SETTLE_LIMIT_MS = 30000;

  const readPlan = () => JSON.parse(sessionStorage.getItem(PLAN_KEY) || "null");
  const writePlan = (plan) => sessionStorage.setItem(PLAN_KEY, JSON.stringify(plan));

  function save(name, value) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([JSON.stringify(value)], { type: "application/json" }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
  }

  async function api(plan, method, path, body) {
    const answer = await fetch(`${plan.api}${path}`, {
      method,
      cache: "no-store",
      headers: {
        Authorization: `Bearer ${localStorage.getItem("teskar_token")}`,
        ...(body ? { "Content-Type": "application/json" } : {}),
      },
      body: body ? JSON.stringify(body) : undefined,
    });
    if (!answer.ok) throw new Error(`${method} ${path} answered ${answer.status}`);
    return answer.json();
  }

  async function start() {
    const context = await window.desktopHost.invoke("desktop_context");
    const plan = { api: context.api_url, steps: [], index: -1, waiting: true, theme: null };
    const [report] = await api(plan, "GET", "/reports?limit=1");
    for (const theme of THEMES) {
      for (const path of SCREENS) {
        plan.steps.push({ theme, path: path.endsWith("=") ? path + encodeURIComponent(report.report_id) : path });
      }
    }
    await advance(plan);
  }

  async function advance(plan) {
    plan.index += 1;
    plan.waiting = false;
    const step = plan.steps[plan.index];
    if (!step) {
      sessionStorage.removeItem(PLAN_KEY);
      return;
    }
    if (plan.theme !== step.theme) {
      // The frame applies the stored preference on every load.
      const preferences = await api(plan, "GET", "/preferences/me");
      await api(plan, "PUT", "/preferences/me", { ...preferences, theme: step.theme });
      plan.theme = step.theme;
    }
    writePlan(plan);
    window.location.assign(step.path);
  }

  /** Resolves once the page shows its heading in `theme`, nothing is busy and no element came
   *  or went for QUIET_MS; answers whether that happened within SETTLE_LIMIT_MS. */
  function settle(theme) {
    return new Promise((done) => {
      let last = Date.now();
      const observer = new MutationObserver(() => (last = Date.now()));
      observer.observe(document.documentElement, { childList: true, subtree: true });
      const began = Date.now();
      const check = () => {
        const ready =
          document.querySelector(`.app.${theme} main h1`) !== null &&
          document.querySelector("[aria-busy='true']") === null &&
          Date.now() - last >= QUIET_MS;
        if (ready || Date.now() - began > SETTLE_LIMIT_MS) {
          observer.disconnect();
          done(ready);
          return;
        }
        setTimeout(check, 100);
      };
      check();
    });
  }

  /** The colour `token` of the frame's theme resolves to, as computed styles write colours. */
  function tokenColour(token) {
    const probe = document.createElement("span");
    probe.style.color = `var(${token})`;
    document.querySelector(".app").append(probe);
    const colour = getComputedStyle(probe).color;
    probe.remove();
    return colour;
  }

  /**
   * axe-core's findings, each with its text colour in this theme and under the other one, and
   * the theme's secondary-text colour.
   */
  async function findings(theme) {
    const result = await window.axe.run({ include: [document], exclude: LOGOTYPES });
    const found = [];
    for (const violation of result.violations) {
      for (const node of violation.nodes) found.push({ rule: violation.id, target: node.target.join(" ") });
    }
    const root = document.querySelector(".app");
    const colours = () =>
      found.map(({ target }) => {
        const element = document.querySelector(target);
        return element ? getComputedStyle(element).color : null;
      });
    const own = colours();
    const other = theme === "night" ? "day" : "night";
    root.classList.replace(theme, other);
    const others = colours();
    root.classList.replace(other, theme);
    const muted = tokenColour("--muted");
    return found.map((finding, index) => ({
      ...finding,
      colour: own[index],
      otherThemeColour: others[index],
      mutedColour: muted,
    }));
  }

  /** The page's first two drop-downs, scrolled into view, with their boxes in window pixels. */
  function dropDowns() {
    const selects = [...document.querySelectorAll("main select")].slice(0, 2);
    if (selects[0]) selects[0].scrollIntoView({ block: "center" });
    return selects.map((select) => {
      const box = select.getBoundingClientRect();
      const style = getComputedStyle(select);
      return {
        name: select.getAttribute("aria-label") || select.closest("label")?.firstChild?.textContent?.trim() || "",
        text: select.selectedOptions[0]?.textContent ?? "",
        box: { x: box.x, y: box.y, width: box.width, height: box.height },
        arrowWidth: parseFloat(style.paddingRight),
      };
    });
  }

  async function run(plan) {
    const step = plan.steps[plan.index];
    const settled = await settle(step.theme);
    const report = {
      index: plan.index,
      total: plan.steps.length,
      path: step.path,
      theme: step.theme,
      settled,
      findings: await findings(step.theme),
      dropDowns: dropDowns(),
    };
    plan.waiting = true;
    writePlan(plan);
    // Two frames: what the report describes is on the screen before the test looks.
    requestAnimationFrame(() => requestAnimationFrame(() => save(`probe-${plan.index}.json`, report)));
  }

  /** Saves the window's path and its page's heading once the framed page shows one. */
  function saveWhere() {
    const heading = document.querySelector(".app main h1");
    if (!heading) {
      setTimeout(saveWhere, 100);
      return;
    }
    save("where.json", { path: window.location.pathname, heading: heading.textContent });
  }

  window.addEventListener(
    "keydown",
    (event) => {
      if (event.key === "F9") {
        event.preventDefault();
        saveWhere();
        return;
      }
      if (event.key !== "F8") return;
      event.preventDefault();
      const plan = readPlan();
      if (!plan) void start().catch((failure) => save("probe-failure.json", { message: String(failure) }));
      else if (plan.waiting) void advance(plan);
    },
    true,
  );

  const plan = readPlan();
  if (plan && !plan.waiting && plan.steps[plan.index]) {
    void run(plan).catch((failure) => save("probe-failure.json", { message: String(failure) }));
  }
})();
