// What the to-do view's outreach buttons do: log a call, send or log a text,
// mark a cadence day done. Each records the outreach locally and writes a
// journal note for contact leads; the returned notice says only what really
// happened (a text the platform refused logs nothing; a note it refused is
// reported as not saved).

import { addContactNote } from '../journal/noteEvents';
import { send, type Outcome } from '../journal/requests';
import { CADENCE_TEMPLATES, isCadenceDay, logOutreach, nextCadenceDay, toggleMilestone } from '../pipeline/cadence';
import type { WorkItem } from './worklist';

type Rec = Record<string, unknown>;

export interface Notice {
  type: 'positive' | 'negative' | 'warning';
  /** Untranslated parts; the view translates each and joins them. */
  parts: string[];
}

export const CALL_OUTCOMES = [
  { value: 'spoke', label: 'Spoke with Client' },
  { value: 'voicemail', label: 'Left Voicemail' },
  { value: 'no_answer', label: 'No Answer / Busy' },
  { value: 'wrong_number', label: 'Wrong Number' },
] as const;
export type CallOutcome = (typeof CALL_OUTCOMES)[number]['value'];

const str = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

/** The contact a journal note goes to: a contact lead's id or a to-do's contact; '' for free-standing ones. */
export function journalContactId(item: WorkItem): string {
  const id = item.isTodo ? str(item.lead.contactId) : item.id;
  return /^[0-9a-f]{24}$/i.test(id) ? id : '';
}

export const displayName = (lead: Rec) => str(lead.contact) || str(lead.name) || str(lead.todoTitle) || str(lead.title) || str(lead.company) || 'Unnamed Lead';

const milestoneLabel = (day: number | null) => (day !== null && isCadenceDay(day) ? CADENCE_TEMPLATES[day].label : 'Custom ToDo');

/** Writes the journal note: true when stored, null for free-standing leads, else the error. */
async function writeNote(item: WorkItem, content: string): Promise<true | null | string> {
  const contactId = journalContactId(item);
  if (!contactId) return null;
  const r: Outcome = await addContactNote(contactId, '', content);
  return r.ok ? true : r.error;
}

/** The notice after an outreach was logged: the journal part only when the note was stored. */
function notice(head: string[], withNote: string, without: string, note: true | null | string, tail: string[] = []): Notice {
  if (note === true) return { type: 'positive', parts: [...head, withNote, ...tail] };
  if (note === null) return { type: 'positive', parts: [...head, without, ...tail] };
  return { type: 'warning', parts: [...head, without, ...tail, ' ', 'The journal note was not saved', `: ${note}`] };
}

export async function logCall(item: WorkItem, outcome: CallOutcome, notes: string, day: number | null, org: string): Promise<Notice> {
  const label = CALL_OUTCOMES.find((o) => o.value === outcome)?.label ?? outcome;
  logOutreach(item.id, { type: 'call', outcome: label, note: notes, milestoneDay: day }, org);
  const name = displayName(item.lead);
  const content = [
    '### 📞 Call Outreach Logged',
    '',
    `**Contact:** ${name}${str(item.lead.phone) ? ` (${str(item.lead.phone)})` : ''}`,
    `**Outcome:** ${label}`,
    `**Cadence Milestone:** ${milestoneLabel(day)}`,
    ...(notes.trim() ? ['', '**Discussion Notes:**', notes.trim()] : []),
  ].join('\n');
  return notice([], 'Call logged & note added to journal!', 'Call logged.', await writeNote(item, content));
}

/** Posts a text to the lead's phone; refused when the platform says so in any way. */
export function postText(phone: string, message: string, leadId: string): Promise<Outcome> {
  const body = new URLSearchParams({ id: 'tmp-' + Math.random().toString(36).slice(2, 12), to: phone, b: message, x: leadId });
  return send('/proc/sendexternal', { method: 'POST', body });
}

function nextParts(day: number | null, external: boolean): string[] {
  const next = day === null ? null : nextCadenceDay(day);
  if (next === null) return [' ', '30-day cadence completed!'];
  return [' ', external ? 'Next outreach due on Day' : 'Next touchpoint due on Day', ` ${next}.`];
}

/**
 * Sends (or, when `external`, only logs) a cadence text. Nothing is logged when
 * the phone or the message is missing or the platform does not take the text.
 */
export async function textLead(item: WorkItem, message: string, day: number | null, org: string, external = false): Promise<Notice> {
  const phone = str(item.lead.phone).trim();
  const body = message.trim();
  if (!phone) return { type: 'negative', parts: ['This contact has no phone number to text.'] };
  if (!body) return { type: 'negative', parts: ['Please write a message before sending.'] };
  if (!external) {
    const sent = await postText(phone, body, item.id);
    if (!sent.ok) return { type: 'negative', parts: ['Failed to send text', `: ${sent.error}`] };
  }
  logOutreach(item.id, { type: 'text', outcome: external ? 'SMS Outreach (External)' : 'SMS Sent', note: body, milestoneDay: day }, org);
  const name = displayName(item.lead);
  const content = [
    external ? '### 💬 Text Outreach Logged (External)' : '### 💬 Text Message Sent',
    '',
    `**To:** ${name} (${phone})`,
    `**Cadence Milestone:** ${milestoneLabel(day)}`,
    '',
    ...body.split('\n').map((l) => `> ${l}`),
  ].join('\n');
  const note = await writeNote(item, content);
  return external
    ? notice([`${name}: `], 'Text logged & note added to journal!', 'Text logged.', note, nextParts(day, true))
    : notice([`${name}: `], 'Text sent & note added to journal!', 'Text sent.', note, nextParts(day, false));
}

/** Marks a cadence day done or not done; marking writes the milestone journal note. */
export async function markMilestone(item: WorkItem, day: number, org: string): Promise<Notice> {
  const { completed } = toggleMilestone(item.id, day, org);
  if (!completed) return { type: 'positive', parts: ['Day', ` ${day} `, 'marked incomplete.'] };
  const content = [
    '### ✅ Cadence Milestone Completed',
    '',
    `**Contact:** ${displayName(item.lead)}`,
    `**Milestone:** ${milestoneLabel(day)}`,
    '**Status:** Marked Completed',
  ].join('\n');
  return notice(['Day', ` ${day} `], 'outreach marked completed & note added!', 'outreach marked completed.', await writeNote(item, content));
}
