// Date dividers between runs of a thread.

import type { MessageRun } from './model';

/** The local calendar day of a time in Unix seconds. */
export const dayKey = (seconds: number): string => {
  const d = new Date(seconds * 1000);
  return `${d.getFullYear()}-${d.getMonth()}-${d.getDate()}`;
};

/**
 * A divider precedes a run when it is the first run, or when the message
 * before it (in thread order) falls on another local calendar day than the
 * run's first message.
 */
export function showDateDivider(runs: readonly MessageRun[], index: number): boolean {
  if (index === 0) return true;
  const before = runs[index - 1]?.messages;
  const first = runs[index]?.messages[0];
  if (!before?.length || !first) return false;
  return dayKey(before[before.length - 1].d ?? 0) !== dayKey(first.d ?? 0);
}

export interface DividerTexts {
  today: string;
  yesterday: string;
}

/** "Today", "Yesterday", or the date with weekday, month, day and year in the user's locale. */
export function formatDateDivider(
  seconds: number,
  nowMs: number,
  locale = 'en-US',
  texts: DividerTexts = { today: 'Today', yesterday: 'Yesterday' },
): string {
  const day = new Date(seconds * 1000);
  const today = new Date(nowMs);
  const yesterday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1);
  const same = (a: Date, b: Date) => a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
  if (same(day, today)) return texts.today;
  if (same(day, yesterday)) return texts.yesterday;
  return dayFormat(locale).format(day);
}

const formats = new Map<string, Intl.DateTimeFormat>();

/** One formatter per locale (making one is the costly part); an unknown locale falls back to US English. */
function dayFormat(locale: string): Intl.DateTimeFormat {
  let f = formats.get(locale);
  if (!f) {
    const options: Intl.DateTimeFormatOptions = { weekday: 'long', month: 'long', day: 'numeric', year: 'numeric' };
    try {
      f = new Intl.DateTimeFormat(locale, options);
    } catch {
      f = new Intl.DateTimeFormat('en-US', options);
    }
    formats.set(locale, f);
  }
  return f;
}
