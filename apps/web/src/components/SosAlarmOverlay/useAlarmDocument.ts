import { useEffect } from "react";

export const TITLE_FLASH_MS = 700;
export const ALARM_TITLES = ["🚨 EMERGENCY SOS — Y.M.I.R.", "SOS ACTIVE — Y.M.I.R. FOLM"] as const;
export const BODY_CLASS = "sos-alarm-active";

/**
 * The alarm's marks on the document: the title alternates while `alerting` and comes back
 * afterwards; the body class that stops the page scrolling is there while `marked`.
 */
export function useAlarmDocument(alerting: boolean, marked: boolean): void {
  useEffect(() => {
    if (!alerting) return;
    const previous = document.title;
    let shown = 0;
    document.title = ALARM_TITLES[shown];
    const timer = window.setInterval(() => {
      shown = 1 - shown;
      document.title = ALARM_TITLES[shown];
    }, TITLE_FLASH_MS);
    return () => {
      window.clearInterval(timer);
      document.title = previous;
    };
  }, [alerting]);

  useEffect(() => {
    if (!marked) return;
    document.body.classList.add(BODY_CLASS);
    return () => document.body.classList.remove(BODY_CLASS);
  }, [marked]);
}
