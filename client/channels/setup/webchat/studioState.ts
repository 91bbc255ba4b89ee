// The studio's form, kept between openings of the dialog for the whole page
// session: the defaults apply to its first use only.

import { reactive } from 'vue';
import { preselectedInbox, type InboxChoice } from '../requests';
import { DEFAULT_SETTINGS, mergeSettings } from './settings';
import type { StudioForm, StudioTarget } from './saveStudio';

export const DEFAULT_CHANNEL_NAME = 'Website Live Chat';

export function newStudioForm(): StudioForm {
  return { name: DEFAULT_CHANNEL_NAME, inbox: '', sites: [], settings: { ...DEFAULT_SETTINGS } };
}

const form = reactive<StudioForm>(newStudioForm());

/** The shared form (one studio is open at a time). */
export function studioForm(): StudioForm {
  return form;
}

const str = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

/**
 * Prepares the form for an opening and returns the widget to edit (null in
 * create mode). A record with an `id` opens in edit mode: name, inbox, sites
 * and its `prefs` merged over the current settings. Otherwise the form keeps
 * its values and an inbox is chosen when none is.
 */
export function openStudio(f: StudioForm, channel: Record<string, unknown> | null | undefined, inboxes: readonly InboxChoice[]): StudioTarget | null {
  const id = str(channel?.id);
  if (channel && id) {
    f.name = str(channel.n) || DEFAULT_CHANNEL_NAME;
    f.inbox = str(channel.g);
    f.settings = mergeSettings(f.settings, channel.prefs);
    if (Array.isArray(channel.du)) f.sites = channel.du.map(String);
    const widgetId = str(channel.oc) || id;
    return { widgetId, shownId: widgetId, id: str(channel._id) || id, c: str(channel.c) || undefined, s: str(channel.s) || undefined };
  }
  if (!f.inbox) f.inbox = preselectedInbox(inboxes);
  return null;
}
