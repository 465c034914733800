// Address of the local service when no desktop context says otherwise.
export const DEFAULT_API_ROOT = "http://127.0.0.1:8765";

/** URL of the service's unauthenticated health check under `root`. */
export function healthUrl(root: string = DEFAULT_API_ROOT): string {
  return `${root}/health`;
}
