// Inboxes as the platform lists them, the calls that change them, and how a
// grid click names its action and row.

/** One row of the inbox list. */
export interface InboxRow {
  id: string;
  /** the name */
  n: string;
  /** channels assigned to the inbox */
  chanCnt?: number;
  /** members of the inbox */
  userCnt?: number;
  [field: string]: unknown;
}

/** Longest name the dialog takes. */
export const INBOX_NAME_MAX = 100;

/** Id the dialog edits for an inbox not created yet. */
export const NEW_INBOX = 'add';

export const LIST_INBOXES = '/proc/inboxes?a=r';

/** Create (id "add") or rename; both values travel URL-encoded. */
export const saveInboxPath = (id: string, name: string): string =>
  `/proc/inboxes?a=s&i=${encodeURIComponent(id)}&n=${encodeURIComponent(name)}`;

export const deleteInboxPath = (id: string): string => `/proc/inboxes?a=d&i=${encodeURIComponent(id)}`;

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/**
 * The rows of a list answer. Anything that is not an array gives no rows;
 * entries that are not records with an id are dropped so the grid never
 * meets them.
 */
export function inboxRows(answer: unknown): InboxRow[] {
  if (!Array.isArray(answer)) return [];
  return answer
    .filter((r): r is Record<string, unknown> => isRecord(r) && (typeof r.id === 'string' || typeof r.id === 'number') && r.id !== '')
    .map((r) => ({ ...r, id: String(r.id), n: typeof r.n === 'string' ? r.n : String(r.n ?? '') }));
}

/** The grid reports "addMain" or [action, id]; read as text that is the action, a comma and the id. */
export function gridAction(payload: unknown): { action: string; id: string } {
  const text = String(payload ?? '');
  const comma = text.indexOf(',');
  return comma < 0 ? { action: text, id: '' } : { action: text.slice(0, comma), id: text.slice(comma + 1) };
}
