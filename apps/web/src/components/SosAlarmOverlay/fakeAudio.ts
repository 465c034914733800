// A stand-in for the browser's AudioContext that records what the siren schedules.

type Step = [string, number, number];

class FakeParam {
  steps: Step[] = [];
  setValueAtTime(value: number, time: number) {
    this.steps.push(["set", value, time]);
  }
  exponentialRampToValueAtTime(value: number, time: number) {
    this.steps.push(["exponential", value, time]);
  }
  linearRampToValueAtTime(value: number, time: number) {
    this.steps.push(["linear", value, time]);
  }
}

class FakeNode {
  connectedTo: unknown[] = [];
  disconnected = false;
  connect(target: unknown) {
    this.connectedTo.push(target);
  }
  disconnect() {
    this.disconnected = true;
  }
}

export class FakeGain extends FakeNode {
  gain = new FakeParam();
}

export class FakeOscillator extends FakeNode {
  type = "sine";
  frequency = new FakeParam();
  started: number[] = [];
  stopped: number[] = [];
  onended: (() => void) | null = null;
  start(time: number) {
    this.started.push(time);
  }
  stop(time: number) {
    this.stopped.push(time);
  }
}

/** How `resume()` behaves: "resolves" (and runs), "rejects", or "hangs" as browsers do without a gesture. */
export type ResumeMode = "resolves" | "rejects" | "hangs";

export class FakeAudioContext {
  static made: FakeAudioContext[] = [];
  static initialState: AudioContextState = "running";
  static resumeMode: ResumeMode = "resolves";
  state: AudioContextState = FakeAudioContext.initialState;
  currentTime = 10;
  destination = { name: "speakers" };
  gains: FakeGain[] = [];
  oscillators: FakeOscillator[] = [];
  resumeCalls = 0;
  closed = false;

  constructor() {
    FakeAudioContext.made.push(this);
  }

  static reset(initialState: AudioContextState = "running", resumeMode: ResumeMode = "resolves") {
    FakeAudioContext.made = [];
    FakeAudioContext.initialState = initialState;
    FakeAudioContext.resumeMode = resumeMode;
  }

  resume(): Promise<void> {
    this.resumeCalls += 1;
    if (FakeAudioContext.resumeMode === "hangs") return new Promise(() => {});
    if (FakeAudioContext.resumeMode === "rejects") return Promise.reject(new Error("NotAllowedError"));
    this.state = "running";
    return Promise.resolve();
  }

  close(): Promise<void> {
    this.closed = true;
    this.state = "closed";
    return Promise.resolve();
  }

  createGain() {
    const gain = new FakeGain();
    this.gains.push(gain);
    return gain;
  }

  createOscillator() {
    const oscillator = new FakeOscillator();
    this.oscillators.push(oscillator);
    return oscillator;
  }
}

/** Bursts played by every fake context so far. */
export const burstsPlayed = () => FakeAudioContext.made.reduce((sum, context) => sum + context.oscillators.length, 0);
