// The desktop program's two commands, reached through the `desktopHost` object its window
// injects into every page. A plain browser has no such object.

export interface DesktopContext {
  version: string;
  connection_mode: string;
  api_url: string;
  ws_url: string;
  site_server_url: string;
  data_directory: string;
  config_path: string;
  api_running: boolean;
  configuration_locked: boolean;
}

export interface DesktopConnectionUpdate {
  connectionMode: string;
  siteServerUrl: string;
  configurationLocked: boolean;
  administratorConfirmed: boolean;
}

interface DesktopHost {
  invoke(command: string, args?: unknown): Promise<unknown>;
}

export const DESKTOP_ONLY_ERROR = "Desktop configuration is only available in the Windows application.";
// The word an administrator types to unlock a return to standalone mode.
export const CONFIRMATION_WORD = "UNLATCHED";

function host(): DesktopHost | null {
  const candidate = (window as { desktopHost?: Partial<DesktopHost> }).desktopHost;
  return typeof candidate?.invoke === "function" ? (candidate as DesktopHost) : null;
}

/** True inside the desktop program's window. */
export function isDesktopApp(): boolean {
  return host() !== null;
}

// Outside the desktop window the commands fail with DESKTOP_ONLY_ERROR; the desktop program
// itself rejects with plain text.
async function invoke<T>(command: string, args?: unknown): Promise<T> {
  const desktop = host();
  if (!desktop) throw new Error(DESKTOP_ONLY_ERROR);
  return (await desktop.invoke(command, args)) as T;
}

export function desktopContext(): Promise<DesktopContext> {
  return invoke<DesktopContext>("desktop_context");
}

export function updateDesktopConnectionConfig(update: DesktopConnectionUpdate): Promise<DesktopContext> {
  return invoke<DesktopContext>("update_desktop_connection_config", { ...update });
}

/** Whether typed text is the confirmation word (any case, blanks around it ignored). */
export function confirmationMatches(typed: string): boolean {
  return typed.trim().toUpperCase() === CONFIRMATION_WORD;
}

/** "Site Server Mode" or "Standalone Mode". */
export function modeLabel(context: DesktopContext): string {
  return context.connection_mode === "site_server" ? "Site Server Mode" : "Standalone Mode";
}
