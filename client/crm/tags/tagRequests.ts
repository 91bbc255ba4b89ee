// The tag calls of the tag manager. Both resolve with an error text ("" when
// the platform accepted the change): a network failure, an HTTP error and an
// answer with `ok` false or an `err` all count as failures.

import { readAnswer } from '../../core/api';

export interface TagRecord {
  /** Tag id stored in contacts. */
  i?: string;
  /** Record id the tag calls use. */
  id?: string;
  n?: string;
  /** Number of contacts carrying the tag. */
  s?: number;
  [field: string]: unknown;
}

export const MAX_TAG_NAME = 100;

async function send(path: string): Promise<string> {
  try {
    const res = await fetch(path, { headers: { Accept: 'application/json' } });
    const a = await readAnswer(res);
    const err = String(a?.err ?? a?.error ?? (a?.ok === false ? a?.msg ?? '' : '') ?? '');
    if (err) return err;
    if (!res.ok) return `HTTP ${res.status}`;
    if (a?.ok === false) return 'refused';
    return '';
  } catch (e) {
    return e instanceof Error ? e.message : String(e);
  }
}

/** Saves a tag: a new one with id "add", else renames the tag with record id `id`. */
export function saveTag(id: string, name: string): Promise<string> {
  return send(`/proc2/contacts?a=st&id=${encodeURIComponent(id || 'add')}&n=${encodeURIComponent(name)}`);
}

export function deleteTag(tag: TagRecord): Promise<string> {
  return send(`/proc2/contacts?a=dt&id=${encodeURIComponent(String(tag.id ?? ''))}&i=${encodeURIComponent(String(tag.i ?? ''))}`);
}
