// Date-times between the service (UTC, ISO-8601) and people (the browser's local time zone).

const pad = (value: number) => String(value).padStart(2, "0");

/** The moment `value` stands for, or null when it is empty or does not parse. */
export function parseMoment(value: string | null | undefined): Date | null {
  if (!value) return null;
  // A date alone would read as UTC midnight; like every zone-less value it is local time.
  const moment = new Date(/^\d{4}-\d{2}-\d{2}$/.test(value) ? `${value}T00:00:00` : value);
  return Number.isNaN(moment.getTime()) ? null : moment;
}

/**
 * A moment as local wall-clock text YYYY-MM-DDTHH:MM (the value form of date-time inputs), ""
 * for an empty or unreadable value.
 */
export function toLocalInput(value: string | Date | null | undefined): string {
  const moment = value instanceof Date ? value : parseMoment(value);
  if (!moment || Number.isNaN(moment.getTime())) return "";
  return (
    `${moment.getFullYear()}-${pad(moment.getMonth() + 1)}-${pad(moment.getDate())}` +
    `T${pad(moment.getHours())}:${pad(moment.getMinutes())}`
  );
}

/**
 * Local wall-clock text (a date-time input's value) read in the browser's zone, as UTC
 * ISO-8601 with milliseconds and "Z"; null when empty or not a date-time.
 */
export function localInputToUtc(text: string): string | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2}))?$/.exec(text.trim());
  if (!match) return null;
  const [year, month, day, hour, minute, second] = match.slice(1).map((part) => Number(part ?? 0));
  const moment = new Date(year, month - 1, day, hour, minute, second);
  if (Number.isNaN(moment.getTime()) || moment.getMonth() !== month - 1 || moment.getDate() !== day) return null;
  return moment.toISOString();
}

/**
 * Like localInputToUtc, but an empty or impossible text throws the RangeError the browser
 * itself raises for an invalid date, with its own message ("Invalid time value" in Chromium).
 */
export function localInputToUtcOrThrow(text: string): string {
  return localInputToUtc(text) ?? new Date(Number.NaN).toISOString();
}

/** A local date (a date input's value, YYYY-MM-DD) as that day's midnight UTC; null when empty. */
export function dateInputToUtcMidnight(text: string): string | null {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(text)) return null;
  const moment = new Date(`${text}T00:00:00.000Z`);
  return Number.isNaN(moment.getTime()) ? null : moment.toISOString();
}

// The format of `toLocaleString()`, made once: lists format thousands of times and a new
// formatter per call costs ten times as much.
const DATE_AND_TIME = new Intl.DateTimeFormat(undefined, {
  year: "numeric",
  month: "numeric",
  day: "numeric",
  hour: "numeric",
  minute: "numeric",
  second: "numeric",
});

/** A date-time in the browser's local date-and-time format; "—" when empty, the text itself when unreadable. */
export function localDateTimeText(value: string | null | undefined): string {
  if (!value) return "—";
  const moment = parseMoment(value);
  return moment ? DATE_AND_TIME.format(moment) : value;
}

const CLOCK_TIME = new Intl.DateTimeFormat(undefined, { hour: "numeric", minute: "2-digit" });

/** The local time of day, hour numeric and minutes two-digit ("5:30 PM"); "—" when empty, the text itself when unreadable. */
export function localTimeText(value: string | null | undefined): string {
  if (!value) return "—";
  const moment = parseMoment(value);
  return moment ? CLOCK_TIME.format(moment) : value;
}

/** The UTC date of `moment` as YYYY-MM-DD (the value form of date inputs). */
export function utcDateInput(moment: Date): string {
  return moment.toISOString().slice(0, 10);
}

/** A date in the browser's local date format; "—" when empty, the text itself when unreadable. */
export function localDateText(value: string | null | undefined): string {
  if (!value) return "—";
  const moment = parseMoment(value);
  return moment ? moment.toLocaleDateString() : value;
}

/** `moment` with its minute rounded up to a multiple of 15, seconds and milliseconds dropped. */
export function roundUpToQuarterHour(moment: Date): Date {
  const rounded = new Date(moment.getTime());
  rounded.setSeconds(0, 0);
  const minutes = rounded.getMinutes();
  // A minute already on a quarter stays; minute 60 carries into the next hour.
  if (minutes % 15 !== 0) rounded.setMinutes(Math.floor(minutes / 15) * 15 + 15);
  return rounded;
}

/** The time from `start` to `end` rounded to whole minutes, as "8h" or "7h 30m"; "" when unreadable. */
export function durationText(start: string | null | undefined, end: string | null | undefined): string {
  const from = parseMoment(start);
  const to = parseMoment(end);
  if (!from || !to) return "";
  const minutes = Math.round((to.getTime() - from.getTime()) / 60_000);
  const hours = Math.trunc(minutes / 60);
  const rest = minutes - hours * 60;
  return rest === 0 ? `${hours}h` : `${hours}h ${rest}m`;
}
