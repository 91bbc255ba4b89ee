// The contact journal's rules: which contact a journal shows, the order and
// filter of its notes, who may change a note, and how notes are shown.

import type { Gvars } from '../../core/stores/gvars';
import type { JournalNote, JournalUser } from './requests';

type Rec = Record<string, unknown>;
const text = (v: unknown): string => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');
const OBJECT_ID = /^[0-9a-f]{24}$/i;

export interface JournalIds {
  contactId: string;
  chatId: string;
}

/** The contact and conversation a journal shows (a platform contact id first, then the fallbacks in order). */
export function journalIds(props: { contactId?: string | null; chat?: Rec | null; contact?: Rec | null; chatId?: string | null }): JournalIds {
  const chat = props.chat ?? {};
  const contact = props.contact ?? {};
  const given = text(props.contactId);
  const chatId = text(props.chatId) || text(chat.id) || text(chat._id);
  const real = [given, chat.x, contact._id, contact.id, contact.x, chat.cid].map(text).find((v) => OBJECT_ID.test(v) && !v.startsWith('t-'));
  const x = text(chat.x);
  const contactId =
    real ||
    given ||
    (x && !x.startsWith('t-') ? x : '') ||
    text(contact.id) ||
    text(contact._id) ||
    text(contact.i) ||
    text(chat.cid) ||
    chatId;
  return { contactId, chatId };
}

/** A note's time in milliseconds: its `created_at` read as UTC whether or not it ends in "Z". */
export function noteTime(note: Pick<JournalNote, 'created_at'>): number {
  const t = text(note.created_at);
  if (!t) return 0;
  const iso = t.replace(' ', 'T');
  const ms = Date.parse(/[zZ]|[+-]\d\d:?\d\d$/.test(iso) ? iso : `${iso}Z`);
  return Number.isNaN(ms) ? 0 : ms;
}

/** Notes in order of time, then numeric id; oldest first for "asc". */
export function sortNotes(notes: readonly JournalNote[], order: 'asc' | 'desc'): JournalNote[] {
  const sign = order === 'asc' ? 1 : -1;
  // Each time is read once, not at every comparison.
  const keyed = notes.map((n) => ({ n, t: noteTime(n), id: Number(n.id) }));
  keyed.sort((a, b) => sign * (a.t - b.t || a.id - b.id || 0));
  return keyed.map((k) => k.n);
}

// The lower-case texts a search looks in, kept per note object: a keystroke
// compares strings instead of lower-casing every note again.
const searchTexts = new WeakMap<object, { content: string; author: string; lower: [string, string] }>();

function lowerTexts(n: JournalNote): [string, string] {
  const content = text(n.content);
  const author = text(n.author_name);
  const hit = searchTexts.get(n);
  if (hit && hit.content === content && hit.author === author) return hit.lower;
  const lower: [string, string] = [content.toLowerCase(), author.toLowerCase()];
  searchTexts.set(n, { content, author, lower });
  return lower;
}

export function filterNotes(notes: readonly JournalNote[], search: string): JournalNote[] {
  const q = search.trim().toLowerCase();
  if (!q) return notes.slice();
  return notes.filter((n) => {
    const [content, author] = lowerTexts(n);
    return content.includes(q) || author.includes(q);
  });
}

function gvarsElevated(g: Gvars | null | undefined): boolean {
  if (!g) return false;
  const r = g as Rec;
  if (['isSuper', 'su', 'SU', 'is_super'].some((k) => r[k] === true || r[k] === 1 || r[k] === '1')) return true;
  if ([r.role, r.UROLE].some((v) => ['admin', 'manager', 'su'].includes(text(v).toLowerCase()))) return true;
  const raw = r.R ?? r.r;
  const roles = Array.isArray(raw) ? raw.map(text) : text(raw).split(/[,\s]+/).filter(Boolean);
  return roles.includes('a') || roles.includes('su') || (roles.includes('u') && roles.includes('c'));
}

/** Whether the user may edit or delete a note (display only; the platform decides on its own). */
export function canEditNote(note: JournalNote, user: JournalUser | null | undefined, gvars?: Gvars | null): boolean {
  if (note.can_edit === true) return true;
  if (user?.is_admin_or_manager || gvarsElevated(gvars)) return true;
  if (!user) return false;
  if (text(user.id) && text(note.author_id) === text(user.id)) return true;
  const author = text(note.author_name).toLowerCase();
  return !!author && [user.username, user.name].some((n) => text(n).toLowerCase() === author);
}

export const NOTE_PREVIEW_LENGTH = 400;

/** The text a collapsed note shows: its first 400 characters and "..." when longer. */
export function notePreview(content: string, expanded: boolean): string {
  return !expanded && content.length > NOTE_PREVIEW_LENGTH ? `${content.slice(0, NOTE_PREVIEW_LENGTH)}...` : content;
}

export function authorInitials(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  if (words.length >= 2) return (words[0]![0]! + words[1]![0]!).toUpperCase();
  return (words[0] ?? '?').slice(0, 2).toUpperCase();
}

const AVATAR_COLOURS = ['#1976D2', '#388E3C', '#7B1FA2', '#C2185B', '#00796B', '#D32F2F', '#512DA8', '#F57C00', '#0288D1', '#455A64'];

export function authorColour(name: string): string {
  let h = 0;
  for (let i = 0; i < name.length; i++) h = (name.charCodeAt(i) + ((h << 5) - h)) | 0;
  return AVATAR_COLOURS[Math.abs(h) % AVATAR_COLOURS.length]!;
}

/** "Just now", minutes, hours, "Yesterday", days, else the short month and day. */
export function relativeTime(ms: number, now: number): string {
  const s = Math.max(0, Math.floor((now - ms) / 1000));
  if (s < 60) return 'Just now';
  if (s < 3600) return `${Math.floor(s / 60)}m ago`;
  if (s < 86_400) return `${Math.floor(s / 3600)}h ago`;
  const days = Math.floor(s / 86_400);
  if (days === 1) return 'Yesterday';
  if (days < 7) return `${days}d ago`;
  return shortDay().format(new Date(ms));
}

// Date formats are built once: building one costs far more than using it, and a journal shows hundreds of dates.
let shortDayFormat: Intl.DateTimeFormat | null = null;
let stampFormat: Intl.DateTimeFormat | null = null;
const shortDay = () => (shortDayFormat ??= new Intl.DateTimeFormat('en-US', { month: 'short', day: 'numeric' }));

export const stamp = (d: Date) =>
  (stampFormat ??= new Intl.DateTimeFormat('en-US', { month: 'short', day: 'numeric', year: 'numeric', hour: 'numeric', minute: '2-digit', hour12: true })).format(d);

// ---- assistant prompts ---------------------------------------------------------------

/** All notes for the digest, in reverse of the shown order. */
export function digestPrompt(shown: readonly JournalNote[], customer: string): string {
  const entries = shown
    .slice()
    .reverse()
    .map((n, k) => `[Entry ${k + 1}] Author: ${text(n.author_name)} | Date: ${text(n.created_at)}\n${text(n.content)}`)
    .join(`\n\n${'-'.repeat(20)}\n\n`);
  return (
    `Below are all journal entries recorded for the customer "${customer}".\n\n${entries}\n\n` +
    'Write a digest with four sections: "Overview & Context", "Key Milestones & Interactions", ' +
    '"Customer Preferences & Sensitivities", "Open Action Items & Follow-ups".'
  );
}

export function questionPrompt(notes: readonly JournalNote[], customer: string, question: string): string {
  const context = notes.length
    ? notes.map((n, k) => `[Note ${k + 1}] By ${text(n.author_name)} (${text(n.created_at)}):\n${text(n.content)}`).join('\n---\n')
    : 'No journal notes recorded yet.';
  return (
    `Customer Name: ${customer}\n\n### Journal Notes Context:\n${context}\n\n### User Question:\n${question}\n\n` +
    'Answer from the journal notes above. When they do not contain the answer, say so.'
  );
}

export const NOTE_SUMMARY_PROMPT = (content: string) =>
  'Please summarize the following customer journal note into 1-2 concise, high-impact bullet points highlighting the main key takeaway or promise:' +
  `\n\n---\n${content}\n---`;
export const NOTE_SUMMARY_SYSTEM_PROMPT = 'You are a concise executive CRM assistant. Summarize individual customer notes clearly and accurately.';

// ---- conversation context ------------------------------------------------------------------

const MEDIA = /\.(mp3|wav|ogg|m4a|aac|opus|webm|mp4)(\?.*)?$/i;

/** The last 15 messages of the shown conversation as the assistant reads them. */
export function conversationContext(messages: unknown, chatId: string): Array<{ sender: string; body: string; content: string; tr: string; ts: unknown }> {
  let flat: Rec[] = [];
  if (Array.isArray(messages)) flat = (messages.flat() as unknown[]).filter((m): m is Rec => !!m && typeof m === 'object');
  else if (messages && typeof messages === 'object') {
    const map = messages as Record<string, unknown>;
    const own = map[chatId];
    flat = (Array.isArray(own) ? own : Object.values(map).flat()).filter((m): m is Rec => !!m && typeof m === 'object');
  }
  const time = (m: Rec) => Number(m.d ?? m.ts ?? m.ca ?? 0) || 0;
  return flat
    .slice()
    .sort((a, b) => time(a) - time(b))
    .slice(-15)
    .map((m) => {
      const s = text(m.s);
      const outbound = s === 'outbound' || s === 's' || m.outbound === true || (!!s && s !== 'rcvd');
      const raw = text(m.b);
      const tr = text(m.tr) || text(m.transcript) || text(m.tr_en);
      let body = raw;
      if (tr) {
        if (!raw || raw === 'Audio Note' || raw === 'audio_note' || raw.startsWith('Shared file:') || MEDIA.test(raw)) body = `[Audio Transcript]: ${tr}`;
        else if (!raw.includes(tr)) body = `${raw}\n[Audio Transcript]: ${tr}`;
      } else if (!raw && m.tr_status === 'pending') body = '[Audio Note: Transcribing...]';
      return { sender: outbound ? 'Agent' : 'Customer', body, content: body, tr, ts: m.d ?? m.ts };
    });
}

/** The assistant's list of tasks as checklist lines, else its text. */
export function tasksText(answer: unknown): string {
  const a = (answer && typeof answer === 'object' ? answer : {}) as Rec;
  const list = Array.isArray(a.tasks) ? a.tasks : Array.isArray(a.action_items) ? a.action_items : null;
  if (list) {
    return list
      .map((t) => {
        if (t && typeof t === 'object') {
          const o = t as Rec;
          return `- [ ] ${text(o.task) || text(o.title)} (${text(o.assignee) || 'Staff'}, Priority: ${text(o.priority) || 'Normal'})`;
        }
        return `- [ ] ${text(t)}`;
      })
      .join('\n');
  }
  return typeof answer === 'string' ? answer : text(a.text) || text(a.reply);
}

/** The answer text of the first named field, else the answer as text. */
export function answerText(answer: unknown, ...fields: string[]): string {
  if (typeof answer === 'string') return answer.trim();
  const a = (answer && typeof answer === 'object' ? answer : {}) as Rec;
  for (const f of fields) if (text(a[f])) return text(a[f]);
  return '';
}
