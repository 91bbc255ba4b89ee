// The journal notes the board writes for sales actions (Markdown; headings
// and labels go through the translation function).

import type { FollowUp, Lead } from './leads';
import { dollars } from './leads';

type T = (s: string) => string;

const line = (t: T, label: string, value: unknown) => `**${t(label)}:** ${String(value ?? '')}`;
const pad = (n: number) => String(n).padStart(2, '0');

/** Year-month-day hour:minute of a local time. */
export function stampOf(ms: number): string {
  const d = new Date(ms);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${pad(d.getHours())}:${pad(d.getMinutes())}`;
}

const contactLine = (t: T, l: Lead, withPhone = false) => line(t, 'Contact', l.contact + (withPhone && l.phone ? ` (${l.phone})` : ''));

export const CALL_OUTCOMES = [
  { value: 'spoke', label: 'Spoke with Contact' },
  { value: 'left_vm', label: 'Left Voicemail' },
  { value: 'no_answer', label: 'No Answer' },
  { value: 'busy', label: 'Busy' },
  { value: 'wrong_number', label: 'Wrong Number' },
] as const;

export const LOST_REASONS = [
  { value: 'price', label: '💰 Price / Budget too high' },
  { value: 'timing', label: '⏱️ Timing / Project postponed' },
  { value: 'competitor', label: '🥊 Chose Competitor' },
  { value: 'ghosted', label: '👻 Ghosted / Unresponsive' },
  { value: 'feature_gap', label: '🚫 Feature gap / Not a fit' },
  { value: 'other', label: '❓ Other reason' },
] as const;

export function callNote(t: T, l: Lead, stage: string, outcome: string, notes: string): string {
  const rows = ['### 📞 ' + t('Call Outreach Logged'), contactLine(t, l, true), line(t, 'Company', l.company), line(t, 'Outcome', outcome), line(t, 'Stage', stage)];
  if (notes.trim()) rows.push(line(t, 'Discussion Notes', notes.trim()));
  return rows.join('\n');
}

export function textNote(t: T, l: Lead, stage: string, message: string, external: boolean): string {
  const head = external ? '### 💬 ' + t('Text Outreach Logged (External)') : '### 💬 ' + t('Text Message Sent');
  const quoted = message.split('\n').map((s) => '> ' + s).join('\n');
  return [head, line(t, 'Recipient', l.contact + (l.phone ? ` (${l.phone})` : '')), line(t, 'Company', l.company), line(t, 'Stage', stage), '', quoted].join('\n');
}

export function touchpointNote(t: T, l: Lead, stage: string): string {
  return ['### ✅ ' + t('Touchpoint Completed for Today'), contactLine(t, l), line(t, 'Company', l.company), line(t, 'Stage', stage), line(t, 'Status', t('Marked Done for Today'))].join('\n');
}

export function followUpDoneNote(t: T, l: Lead, stage: string, f: FollowUp): string {
  return ['### ✅ ' + t('Follow-up Task Completed'), contactLine(t, l), line(t, 'Company', l.company), line(t, 'Task', f.task), line(t, 'Scheduled', stampOf(f.due)), line(t, 'Stage', stage)].join('\n');
}

export function wonNote(t: T, l: Lead, note: string): string {
  const rows = ['### 🏆 ' + t('Deal WON!'), contactLine(t, l), line(t, 'Company', l.company), line(t, 'Value', dollars(l.value))];
  if (note.trim()) rows.push(line(t, 'Notes', note.trim()));
  return rows.join('\n');
}

export function lostNote(t: T, l: Lead, reasonLabel: string, note: string): string {
  const rows = ['### ❌ ' + t('Deal Marked as Lost'), contactLine(t, l), line(t, 'Company', l.company), line(t, 'Reason', reasonLabel)];
  if (note.trim()) rows.push(line(t, 'Notes', note.trim()));
  return rows.join('\n');
}
