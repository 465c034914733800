import { useEffect, useState } from "react";
import { fetchHealth, type Health } from "../../lib/health";

export const PRODUCT_NAME = "Y.M.I.R. FOLM";
export const CHECKING_TEXT = "Checking the local service…";
export const UNREACHABLE_TEXT = "Unable to reach the local service.";

export function healthText(health: Health): string {
  return `Service: ${health.status} · ${health.service} ${health.version}`;
}

type Check =
  | { state: "checking" }
  | { state: "ok"; health: Health }
  | { state: "unreachable" };

export function StartPage() {
  const [check, setCheck] = useState<Check>({ state: "checking" });

  useEffect(() => {
    const request = new AbortController();
    fetchHealth(request.signal)
      .then((health) => setCheck({ state: "ok", health }))
      .catch(() => {
        // An aborted request belongs to an unmounted page; nothing to show.
        if (!request.signal.aborted) setCheck({ state: "unreachable" });
      });
    return () => request.abort();
  }, []);

  return (
    <main className="start-page">
      <h1 className="start-page__title">{PRODUCT_NAME}</h1>
      <p className={`start-page__status start-page__status--${check.state}`} role="status">
        {check.state === "ok"
          ? healthText(check.health)
          : check.state === "unreachable"
            ? UNREACHABLE_TEXT
            : CHECKING_TEXT}
      </p>
    </main>
  );
}
