// The two-tone siren on Web Audio: one context kept for the page, one burst at a time, replayed
// by a single timer while sounding.

export const AUDIO_UNAVAILABLE = "Web Audio is unavailable in this desktop runtime.";
export const AUDIO_BLOCKED = "Emergency sound is blocked by the desktop audio engine.";
export const REPEAT_MS = 1_250;
// Browsers leave resume() pending until a user gesture rather than refusing it.
export const RESUME_WAIT_MS = 1_000;

type AudioContextClass = new () => AudioContext;

function browserAudioContext(): AudioContextClass | undefined {
  const host = window as unknown as { AudioContext?: AudioContextClass; webkitAudioContext?: AudioContextClass };
  return host.AudioContext ?? host.webkitAudioContext;
}

/** Schedules one burst (about 0.78 s) on `context` from its current time. */
export function playBurst(context: AudioContext): void {
  const t = context.currentTime;
  const gain = context.createGain();
  gain.connect(context.destination);
  const level = gain.gain;
  level.setValueAtTime(0.0001, t);
  level.exponentialRampToValueAtTime(0.32, t + 0.025);
  level.setValueAtTime(0.32, t + 0.22);
  level.exponentialRampToValueAtTime(0.0001, t + 0.31);
  level.setValueAtTime(0.0001, t + 0.38);
  level.exponentialRampToValueAtTime(0.34, t + 0.41);
  level.setValueAtTime(0.34, t + 0.64);
  level.exponentialRampToValueAtTime(0.0001, t + 0.75);

  const oscillator = context.createOscillator();
  oscillator.type = "square";
  oscillator.frequency.setValueAtTime(760, t);
  oscillator.frequency.linearRampToValueAtTime(1260, t + 0.22);
  oscillator.frequency.setValueAtTime(920, t + 0.38);
  oscillator.frequency.linearRampToValueAtTime(1480, t + 0.64);
  oscillator.connect(gain);
  oscillator.onended = () => gain.disconnect();
  oscillator.start(t);
  oscillator.stop(t + 0.78);
}

/**
 * The siren of one overlay. `onBlocked` hears whether the last attempt to play or unlock sound
 * failed. `close` ends it for good.
 */
export class Siren {
  private context: AudioContext | null = null;
  private timer: ReturnType<typeof setInterval> | undefined;
  private closed = false;

  constructor(
    private readonly onBlocked: (blocked: boolean) => void,
    private readonly contextClass: () => AudioContextClass | undefined = browserAudioContext,
  ) {}

  /** The running audio context, created on first need; rejects when sound cannot play. */
  async audioContext(): Promise<AudioContext> {
    if (this.context === null) {
      const Context = this.contextClass();
      if (!Context) throw new Error(AUDIO_UNAVAILABLE);
      this.context = new Context();
    }
    const context = this.context;
    if (context.state === "suspended") {
      let timer: ReturnType<typeof setTimeout> | undefined;
      const waited = new Promise<void>((done) => (timer = setTimeout(done, RESUME_WAIT_MS)));
      await Promise.race([context.resume(), waited]).finally(() => clearTimeout(timer));
    }
    if (context.state !== "running") throw new Error(AUDIO_BLOCKED);
    return context;
  }

  /** Gets the context (creating or resuming it) and reports whether sound is allowed now. */
  async unlock(): Promise<boolean> {
    try {
      await this.audioContext();
      this.report(false);
      return true;
    } catch {
      this.report(true);
      return false;
    }
  }

  /** One burst now. */
  async burst(): Promise<void> {
    try {
      const context = await this.audioContext();
      if (this.closed) return;
      playBurst(context);
      this.report(false);
    } catch {
      this.report(true);
    }
  }

  /** One burst now and one every 1,250 ms; a second start while sounding adds no timer. */
  start(): void {
    if (this.closed || this.timer !== undefined) return;
    void this.burst();
    this.timer = setInterval(() => void this.burst(), REPEAT_MS);
  }

  stop(): void {
    clearInterval(this.timer);
    this.timer = undefined;
  }

  /** Stops the siren and closes the audio context. */
  close(): void {
    this.stop();
    this.closed = true;
    void this.context?.close().catch(() => {});
    this.context = null;
  }

  private report(blocked: boolean): void {
    if (!this.closed) this.onBlocked(blocked);
  }
}
