import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeAudioContext, burstsPlayed } from "./fakeAudio";
import { AUDIO_UNAVAILABLE, REPEAT_MS, RESUME_WAIT_MS, Siren, playBurst } from "./siren";

const fakeClass = () => FakeAudioContext as unknown as new () => AudioContext;

function siren(contextClass: () => (new () => AudioContext) | undefined = fakeClass) {
  const reports: boolean[] = [];
  return { siren: new Siren((blocked) => reports.push(blocked), contextClass), reports };
}

beforeEach(() => {
  FakeAudioContext.reset();
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("one burst", () => {
  it("schedules the two-tone envelope and sweep from the context's current time", () => {
    const context = new FakeAudioContext();
    context.currentTime = 10;
    playBurst(context as unknown as AudioContext);
    const [gain] = context.gains;
    const [oscillator] = context.oscillators;
    const at = (steps: Array<[string, number, number]>) =>
      steps.map(([kind, value, time]) => [kind, value, +(time - 10).toFixed(3)]);
    expect(at(gain.gain.steps)).toEqual([
      ["set", 0.0001, 0],
      ["exponential", 0.32, 0.025],
      ["set", 0.32, 0.22],
      ["exponential", 0.0001, 0.31],
      ["set", 0.0001, 0.38],
      ["exponential", 0.34, 0.41],
      ["set", 0.34, 0.64],
      ["exponential", 0.0001, 0.75],
    ]);
    expect(oscillator.type).toBe("square");
    expect(at(oscillator.frequency.steps)).toEqual([
      ["set", 760, 0],
      ["linear", 1260, 0.22],
      ["set", 920, 0.38],
      ["linear", 1480, 0.64],
    ]);
    expect(oscillator.connectedTo).toEqual([gain]);
    expect(gain.connectedTo).toEqual([context.destination]);
    expect(oscillator.started).toEqual([10]);
    expect(oscillator.stopped.map((time) => +(time - 10).toFixed(3))).toEqual([0.78]);
    expect(gain.disconnected).toBe(false);
    oscillator.onended?.();
    expect(gain.disconnected).toBe(true);
  });
});

describe("repetition", () => {
  it("plays at once and every 1,250 ms with one timer however often it is started, until stopped", async () => {
    const { siren: alarm, reports } = siren();
    alarm.start();
    alarm.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(burstsPlayed()).toBe(1);
    alarm.start();
    await vi.advanceTimersByTimeAsync(REPEAT_MS * 3);
    expect(burstsPlayed()).toBe(4);
    alarm.stop();
    await vi.advanceTimersByTimeAsync(REPEAT_MS * 3);
    expect(burstsPlayed()).toBe(4);
    expect(FakeAudioContext.made).toHaveLength(1);
    expect(reports.every((blocked) => !blocked)).toBe(true);

    alarm.start();
    await vi.advanceTimersByTimeAsync(REPEAT_MS);
    expect(burstsPlayed()).toBe(6);
    alarm.close();
    await vi.advanceTimersByTimeAsync(REPEAT_MS * 2);
    expect(burstsPlayed()).toBe(6);
    expect(FakeAudioContext.made[0].closed).toBe(true);
  });
});

describe("blocked sound", () => {
  it("counts a resume() that never settles as blocked after a second, and plays once a gesture allowed it", async () => {
    FakeAudioContext.reset("suspended", "hangs");
    const { siren: alarm, reports } = siren();
    void alarm.burst();
    await vi.advanceTimersByTimeAsync(RESUME_WAIT_MS - 10);
    expect(reports).toEqual([]);
    await vi.advanceTimersByTimeAsync(20);
    expect(reports).toEqual([true]);
    expect(burstsPlayed()).toBe(0);

    // The page's gesture lets the browser resume the same context.
    FakeAudioContext.resumeMode = "resolves";
    expect(await alarm.unlock()).toBe(true);
    expect(reports).toEqual([true, false]);
    await alarm.burst();
    expect(burstsPlayed()).toBe(1);
    expect(FakeAudioContext.made).toHaveLength(1);
  });

  it("counts a refused resume() as blocked at once", async () => {
    FakeAudioContext.reset("suspended", "rejects");
    const { siren: alarm, reports } = siren();
    await alarm.burst();
    expect(reports).toEqual([true]);
    expect(await alarm.unlock()).toBe(false);
  });

  it("without Web Audio reports blocked and says why", async () => {
    const { siren: alarm, reports } = siren(() => undefined);
    await expect(alarm.audioContext()).rejects.toThrow(AUDIO_UNAVAILABLE);
    await alarm.burst();
    expect(reports).toEqual([true]);
  });
});
