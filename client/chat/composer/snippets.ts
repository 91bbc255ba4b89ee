// Snippets ("/" commands): the defaults, the picker's trigger, its filter,
// the placeholders a snippet may carry, and how a chosen one enters the text.

export interface Snippet {
  id: number | string;
  /** The word typed after "/". */
  shortcut: string;
  title: string;
  /** Text with placeholders such as {FIRST} or {{ first_name }}. */
  content: string;
  category: 'shared' | 'personal' | string;
  /** "all" or a channel family such as "sms". */
  channels: string;
  is_favorite: number | boolean;
}

/** Offered whenever the platform has none. */
export const DEFAULT_SNIPPETS: readonly Snippet[] = [
  { id: 1, shortcut: 'greet', title: 'Welcome Message', content: 'Hi {FIRST}, thanks for contacting {ORG_NAME}! How can I assist you today?', category: 'shared', channels: 'all', is_favorite: 1 },
  { id: 2, shortcut: 'hours', title: 'Business Hours', content: 'Our business hours are Monday through Friday, 8:00 AM to 6:00 PM. We are also available for emergency requests 24/7.', category: 'shared', channels: 'all', is_favorite: 1 },
  { id: 3, shortcut: 'pricing', title: 'Pricing & Estimate', content: 'Hi {FIRST}, our pricing depends on your specific requirements. Would you like a quick quote over the phone or a custom estimate sent to your email?', category: 'shared', channels: 'all', is_favorite: 1 },
  { id: 4, shortcut: 'contact', title: 'My Direct Contact Info', content: 'You can reach me directly at {PHONE} or by email at {EMAIL}. My name is {AGENT_NAME}.', category: 'personal', channels: 'all', is_favorite: 0 },
  { id: 5, shortcut: 'thanks', title: 'Thank You Follow-up', content: 'Thank you for reaching out to {ORG_NAME}, {FIRST}! Please let us know if there is anything else we can do for you.', category: 'shared', channels: 'all', is_favorite: 0 },
  { id: 6, shortcut: 'escalate', title: 'Manager Handoff', content: 'Hi {FIRST}, I am looping in a senior specialist from our team to ensure this is taken care of right away. One moment please!', category: 'shared', channels: 'all', is_favorite: 0 },
  { id: 7, shortcut: 'callback', title: 'Schedule Callback', content: 'Hi {FIRST}, would you prefer a quick phone call to go over the details? What time works best for you today or tomorrow?', category: 'shared', channels: 'sms', is_favorite: 0 },
];

export interface SlashTrigger {
  /** The word typed after the "/". */
  query: string;
  /** Where the "/" is. */
  slashAt: number;
}

/**
 * The open "/" command in the text before the caret: a "/" at the start or
 * after white space, followed by letters, digits, "_" or "-" only.
 */
export function slashTrigger(beforeCaret: string): SlashTrigger | null {
  const m = /(^|\s)\/([\p{L}\p{N}_-]*)$/u.exec(beforeCaret);
  if (!m) return null;
  return { query: m[2], slashAt: m.index + m[1].length };
}

export type SnippetCategory = 'all' | 'favs' | 'shared' | 'personal';

export const isFavourite = (s: Snippet): boolean => s.is_favorite === 1 || s.is_favorite === true || String(s.is_favorite) === '1';

/** The snippets of a category whose shortcut, title or content contains the query (any case). */
export function filterSnippets(list: readonly Snippet[], category: SnippetCategory, query: string): Snippet[] {
  const q = query.trim().toLowerCase();
  return list.filter((s) => {
    if (category === 'favs' && !isFavourite(s)) return false;
    if ((category === 'shared' || category === 'personal') && s.category !== category) return false;
    if (!q) return true;
    return [s.shortcut, s.title, s.content].some((f) => String(f ?? '').toLowerCase().includes(q));
  });
}

/** The snippets of an answer, or null when it offers none (the defaults are used then). */
export function snippetsOfAnswer(answer: unknown): Snippet[] | null {
  if (!answer || typeof answer !== 'object') return null;
  const { ok, snippets } = answer as { ok?: unknown; snippets?: unknown };
  if (ok !== true || !Array.isArray(snippets)) return null;
  const list = snippets.filter((s): s is Snippet => !!s && typeof s === 'object' && typeof (s as Snippet).content === 'string');
  return list.length ? list : null;
}

export interface TokenContact {
  n?: unknown;
  name?: unknown;
  l?: unknown;
  tc?: unknown;
  phone?: unknown;
  e?: unknown;
  email?: unknown;
}

export interface TokenSources {
  /** The signed-in user's record (`UNAME`, `NAME`, `nf`). */
  user?: Record<string, unknown>;
  /** The organisation (`ORGNAME`, `org_name`). */
  org?: Record<string, unknown>;
}

const str = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
const firstOf = (...values: unknown[]): string => values.map(str).find((v) => v.trim() !== '') ?? '';

/** First word and the rest of a contact's name; "there" when the first word is missing, a number or starts with "+". */
export function splitContactName(contact: TokenContact | null | undefined): { first: string; last: string } {
  const words = firstOf(contact?.n, contact?.name, contact?.l).trim().split(/\s+/).filter(Boolean);
  const [head = '', ...rest] = words;
  const first = !head || head.startsWith('+') || /^\d+$/.test(head) ? 'there' : head;
  return { first, last: rest.join(' ') };
}

/**
 * The snippet text with its placeholders filled in for a contact. Each
 * placeholder is matched in any case, either in double braces with optional
 * blanks ({{ first_name }}) or in single braces ({FIRST}).
 */
export function resolveSnippetTokens(text: string, contact: TokenContact | null | undefined, sources: TokenSources = {}): string {
  const { first, last } = splitContactName(contact);
  const values: Record<string, string> = {
    first_name: first,
    last_name: last,
    agent_name: firstOf(sources.user?.UNAME, sources.user?.NAME, sources.user?.nf) || 'our team',
    company: firstOf(sources.org?.ORGNAME, sources.org?.org_name) || 'Quillmere',
    phone: firstOf(contact?.tc, contact?.phone),
    email: firstOf(contact?.e, contact?.email),
  };
  Object.assign(values, { org_name: values.company, first, last });
  // Double braces first, so that "{{first}}" does not leave its outer braces behind.
  return text
    .replace(/\{\{\s*([A-Za-z_]+)\s*\}\}/g, (whole, name: string) => values[name.toLowerCase()] ?? whole)
    .replace(/\{([A-Za-z_]+)\}/g, (whole, name: string) => values[name.toLowerCase()] ?? whole);
}

/**
 * The text after choosing a snippet: the "/" and the word typed after it give
 * way to the content and a blank (unless the text after the caret already
 * begins with one); the caret goes after the inserted text.
 */
export function insertSnippet(text: string, slashAt: number, caret: number, content: string): { text: string; caret: number } {
  const after = text.slice(caret);
  const inserted = /^\s/.test(after) ? content : `${content} `;
  return { text: text.slice(0, slashAt) + inserted + after, caret: slashAt + inserted.length };
}
