import { healthUrl } from "./api";

export interface Health {
  status: string;
  service: string;
  version: string;
}

function isHealth(value: unknown): value is Health {
  if (typeof value !== "object" || value === null) return false;
  const body = value as Record<string, unknown>;
  return (
    typeof body.status === "string" &&
    typeof body.service === "string" &&
    typeof body.version === "string"
  );
}

/**
 * Asks the service whether it is up. Resolves only with a well-formed answer
 * whose status is "ok"; anything else (network error, HTTP error, other
 * status, malformed body) rejects.
 */
export async function fetchHealth(signal?: AbortSignal): Promise<Health> {
  const response = await fetch(healthUrl(), { signal });
  if (!response.ok) throw new Error(`health check answered ${response.status}`);
  const body: unknown = await response.json();
  if (!isHealth(body) || body.status !== "ok") {
    throw new Error("health check answered without status ok");
  }
  return body;
}
