// The client's one dialer, wired to the request layer, notifications, the
// translation function and the shared session store.

import { Notify } from 'quasar';
import { w } from '../i18n';
import { useGlobalStore, ACTIVE_ORG_KEY } from '../stores/global';
import { orgId } from '../stores/gvars';
import { createCarriers } from './carriers/loader';
import { createDialer, isMobileClient, NOTICE_MS } from './dialer';
import { conversationRows } from './rows';

let audioCtx: AudioContext | null = null;

export const dialer = createDialer({
  fetch: (input, init) => fetch(input, init),
  carriers: async () => createCarriers(),
  notify: (type, message) => Notify.create({ type, message, position: 'top', timeout: NOTICE_MS }),
  translate: (text) => w(text),
  orgId: () => {
    try {
      const g = useGlobalStore().gvars;
      const id = g ? orgId(g) : '';
      if (id) return String(id);
    } catch {
      // no store yet
    }
    try {
      return localStorage.getItem(ACTIVE_ORG_KEY) || '';
    } catch {
      return '';
    }
  },
  channels: () => {
    try {
      return useGlobalStore().channels as Record<string, unknown>[];
    } catch {
      return [];
    }
  },
  conversationRows,
  getUserMedia: () => navigator.mediaDevices.getUserMedia({ audio: true }),
  audioContext: () => {
    if (!audioCtx && typeof AudioContext !== 'undefined') audioCtx = new AudioContext();
    return audioCtx;
  },
  now: () => Date.now(),
  isMobile: isMobileClient,
  openExternal: (url) => window.open(url, '_self'),
});

export { createDialer, mmss, TOKEN_REUSE_MS, REMOTE_AUDIO_ID, type Dialer, type CallState } from './dialer';
export { isDialable, toE164, formatPhone, numberToOpen } from './numbers';
export { DISPOSITIONS } from './callLog';
