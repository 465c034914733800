import { useCallback, useEffect, useRef, useState } from "react";
import { Siren } from "./siren";

/**
 * The overlay's siren: repeats while `sounding`, unlocks sound on the first pointer or key press
 * while `enabled` (again after a failed try), and closes its audio context on unmount. Answers
 * whether sound is blocked and the burst of "Enable alarm sound".
 */
export function useSiren(sounding: boolean, enabled: boolean) {
  const [blocked, setBlocked] = useState(false);
  const siren = useRef<Siren | null>(null);
  if (siren.current === null) siren.current = new Siren(setBlocked);
  const current = siren.current;

  useEffect(() => () => current.close(), [current]);

  useEffect(() => {
    if (!sounding) return;
    current.start();
    return () => current.stop();
  }, [current, sounding]);

  useEffect(() => {
    if (!enabled) return;
    let ended = false;
    const listen = (type: "pointerdown" | "keydown") => {
      const unlock = () => {
        void current.unlock().then((allowed) => {
          if (!allowed && !ended) window.addEventListener(type, unlock, { once: true });
        });
      };
      window.addEventListener(type, unlock, { once: true });
      return () => window.removeEventListener(type, unlock);
    };
    const removers = [listen("pointerdown"), listen("keydown")];
    return () => {
      ended = true;
      removers.forEach((remove) => remove());
    };
  }, [current, enabled]);

  const playOnce = useCallback(() => void current.burst(), [current]);
  return { blocked, playOnce };
}
