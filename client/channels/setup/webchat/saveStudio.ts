// Saving the web-chat studio: checks, the create call (new widget only),
// publishing the settings, then the four single-field updates at once.

import { readAnswer, type PlatformAnswer } from '../../../core/api/answer';
import type { WidgetSettings } from './settings';

export interface StudioForm {
  name: string;
  inbox: string;
  sites: string[];
  settings: WidgetSettings;
}

/** The widget the studio works on; no `widgetId` while it is still to be created. */
export interface StudioTarget {
  /** Id the platform calls address (`i` of the publish call, `oc` of the updates). */
  widgetId: string;
  /** Id shown in the snippet: the record's `oc`, else its `id`. */
  shownId: string;
  /** Channel id, kind and space sent with the updates when known. */
  id?: string;
  c?: string;
  s?: string;
}

export type SaveOutcome =
  | { kind: 'invalid'; message: string }
  | { kind: 'saved'; created: boolean; target: StudioTarget }
  /** `target` is the widget as far as the save got: a widget created before the failure is kept. */
  | { kind: 'failed'; target: StudioTarget | null; reason: string };

const str = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

/** The channel's single-field update address: `oc`, `k`, `v`, then `id`, `c`, `s` when known. */
export function updateUrl(t: StudioTarget, key: string, value: string): string {
  let url = `/proc/chan?a=cu&oc=${encodeURIComponent(t.widgetId)}&k=${encodeURIComponent(key)}&v=${encodeURIComponent(value)}`;
  if (t.id) url += `&id=${encodeURIComponent(t.id)}`;
  if (t.c) url += `&c=${encodeURIComponent(t.c)}`;
  if (t.s) url += `&s=${encodeURIComponent(t.s)}`;
  return url;
}

async function call(fetchFn: typeof fetch, url: string, init?: RequestInit): Promise<PlatformAnswer | null> {
  const res = await fetchFn(url, { headers: { Accept: 'application/json' }, ...init });
  if (!res.ok) throw new Error(`HTTP ${res.status}`);
  return readAnswer(res);
}

/**
 * Runs the save. `target` is null for a new widget. A widget created here and
 * then failed later comes back in the outcome's `target`, so the caller can
 * keep it and the next save finishes that widget instead of making another.
 */
export async function saveStudio(fetchFn: typeof fetch, form: StudioForm, target: StudioTarget | null): Promise<SaveOutcome> {
  if (!form.name.trim()) return { kind: 'invalid', message: 'Please specify a Channel Name' };
  if (!form.inbox) return { kind: 'invalid', message: 'Please select a Team Inbox' };

  let t = target;
  const creating = !t;
  try {
    if (!t) {
      const rec = await call(fetchFn, '/proc/chan?a=addweb2');
      const id = str(rec?.id);
      if (!id) return { kind: 'failed', target: null, reason: 'create answered without an id' };
      t = { widgetId: id, shownId: str(rec?.oc) || id, id, c: str(rec?.c) || 'w', s: str(rec?.s) || undefined };
    }
    const widget = t;
    await call(fetchFn, `/proc/chan?a=pubwebjson&i=${encodeURIComponent(widget.widgetId)}`, {
      method: 'POST',
      headers: { Accept: 'application/json', 'Content-Type': 'application/json' },
      body: JSON.stringify(form.settings),
    });
    const updates: [string, string][] = [
      ['n', form.name.trim()],
      ['g', form.inbox],
      ['st', 'Active'],
    ];
    if (form.sites.length) updates.push(['du', form.sites.join(',')]);
    const answers = await Promise.all(updates.map(([k, v]) => call(fetchFn, updateUrl(widget, k, v))));
    // A refusal (`ok` false) is a failed save, not a success.
    const refused = answers.findIndex((a) => a?.ok === false);
    if (refused >= 0) return { kind: 'failed', target: widget, reason: `update ${updates[refused][0]} refused` };
    return { kind: 'saved', created: creating, target: widget };
  } catch (e) {
    return { kind: 'failed', target: t, reason: e instanceof Error ? e.message : String(e) };
  }
}
