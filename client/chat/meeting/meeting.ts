// Meeting booking: the booking slug and link, the three proposed slots and
// their message, and recognising the customer's numbered answer. Plain
// functions over explicit dates and messages.

import { shortLink } from '../payment/paymentRequest';
import { isMsgOutbound, messageId, text } from '../thread/model';
import { getMsgEffectiveText } from '../thread/messageText';
import type { MessageRecord } from '../types';

export const DURATIONS = [15, 30, 60] as const;
export const TIMES = ['09:30 AM', '10:30 AM', '11:00 AM', '01:30 PM', '02:00 PM', '03:30 PM', '04:00 PM'] as const;
export const MAX_SLOTS = 3;
const ZONE = ' EST';
const WEEKDAYS = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

export interface Day {
  /** "Tomorrow (Dec 17)", "Fri (Dec 18)". */
  label: string;
  /** "2026-12-17". */
  date: string;
}

export interface Slot {
  day: string;
  date: string;
  /** "02:00 PM EST". */
  time: string;
}

/** The user's booking handle: name (else e-mail, else "advisor") cut at "@", letters and digits only, plus the duration. */
export function bookingSlug(user: { UUN?: unknown; UN?: unknown; UEM?: unknown; UEMAIL?: unknown } | null | undefined, minutes: number): string {
  const pickText = (...vs: unknown[]) => vs.find((v): v is string => typeof v === 'string' && v.trim() !== '') ?? '';
  const raw = pickText(user?.UUN, user?.UN, user?.UEM, user?.UEMAIL) || 'advisor';
  const base = raw.split('@')[0].toLowerCase().replace(/[^a-z0-9]/g, '') || 'advisor';
  return `${base}-${minutes}m`;
}

/** First word of the contact's name, else "there". */
export function firstName(contact: Record<string, unknown> | null | undefined): string {
  const name = text(contact?.n).trim() || text(contact?.name).trim();
  return name.split(/\s+/)[0] || 'there';
}

export function bookingLink(slug: string, contactId = ''): string {
  return shortLink(`/b/${encodeURIComponent(slug)}${contactId ? `?cid=${encodeURIComponent(contactId)}` : ''}`);
}

export function bookingLinkText(first: string, slug: string, contactId = ''): string {
  return `Hi ${first}, please feel free to grab a time on my calendar here: ${bookingLink(slug, contactId)}`;
}

const pad = (n: number) => String(n).padStart(2, '0');

/** The next three days after `today`, in local time. */
export function nextDays(today: Date): Day[] {
  const days: Day[] = [];
  for (let k = 1; k <= 3; k++) {
    const d = new Date(today.getFullYear(), today.getMonth(), today.getDate() + k);
    const name = k === 1 ? 'Tomorrow' : WEEKDAYS[d.getDay()];
    days.push({ label: `${name} (${MONTHS[d.getMonth()]} ${d.getDate()})`, date: `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}` });
  }
  return days;
}

/** The three slots chosen when the dialog opens. */
export function defaultSlots(days: Day[]): Slot[] {
  const picks: Array<[number, string]> = [[0, '02:00 PM'], [1, '10:30 AM'], [2, '01:00 PM']];
  return picks.filter(([k]) => days[k]).map(([k, time]) => ({ day: days[k].label, date: days[k].date, time: time + ZONE }));
}

export const isChosen = (slots: readonly Slot[], day: Day, time: string) => slots.some((s) => s.date === day.date && s.time === time + ZONE);

/** Toggles a time on a day; a fourth slot is refused (the list comes back unchanged). */
export function toggleSlot(slots: readonly Slot[], day: Day, time: string): { slots: Slot[]; refused: boolean } {
  if (isChosen(slots, day, time)) return { slots: slots.filter((s) => !(s.date === day.date && s.time === time + ZONE)), refused: false };
  if (slots.length >= MAX_SLOTS) return { slots: [...slots], refused: true };
  return { slots: [...slots, { day: day.label, date: day.date, time: time + ZONE }], refused: false };
}

export function slotsText(first: string, minutes: number, slots: readonly Slot[]): string {
  const lines = slots.map((s, k) => `${k + 1}) ${s.day} at ${s.time}`);
  return [`Hi ${first}, do any of these times work for a quick ${minutes}-min chat?`, ...lines, "Reply 1, 2, or 3 and I'll send an invite!"].join('\n');
}

// ---- the customer's answer -----------------------------------------------------------

/**
 * The slot a reply picks: 1, 2 or 3, alone or after "option", and not followed
 * by a letter, digit or ":" (so "3pm" and "10" and "1:30" pick nothing).
 */
export function choiceDigit(reply: string): number | null {
  const m = /^(?:option ?)?([123])(?![\p{L}\p{N}:])/iu.exec(reply.trim());
  return m ? Number(m[1]) : null;
}

const PROPOSAL_MARKS = ['Reply 1, 2, or 3', 'do any of these times work'];
export const isSlotsProposal = (body: string) => PROPOSAL_MARKS.some((mark) => body.includes(mark));

export interface BookedChoice {
  key: string;
  digit: number;
}

/**
 * The choice the newest message makes, when it is the customer's, picks a
 * slot, answers a slots proposal (the newest outbound message) and was not
 * handled before. `sorted` is oldest first.
 */
export function bookedChoice(sorted: readonly MessageRecord[], handled: ReadonlySet<string>, orgId = ''): BookedChoice | null {
  if (sorted.length < 2) return null;
  const newest = sorted[sorted.length - 1];
  if (isMsgOutbound(newest, orgId)) return null;
  const digit = choiceDigit(getMsgEffectiveText(newest));
  if (digit === null) return null;
  const key = text(newest.i) || messageId(newest) || `${text(newest.d)}_${digit}`;
  if (handled.has(key)) return null;
  const proposal = [...sorted].reverse().find((m) => isMsgOutbound(m, orgId));
  if (!proposal || !isSlotsProposal(getMsgEffectiveText(proposal))) return null;
  return { key, digit };
}
