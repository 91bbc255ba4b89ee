// The layout's handle on the dialer. Callers raise the open event with a
// number and, where known, the contact; the layout loads the dial pad on the
// first request (so no page carries dialer or carrier code until then), and
// the dial pad takes the request and keeps `isDialerOpen` current so the rail
// can show its entry as active.

import { ref, shallowRef } from 'vue';

export const OPEN_DIALER_EVENT = 'quillmere:open-dialer';
export const isDialerOpen = ref(false);

export interface OpenDialerDetail {
  /** The number to dial; absent opens the pad empty. */
  number?: string;
  /** The contact record the call is for. */
  contact?: Record<string, unknown>;
  /** Start the call at once. */
  autoStart?: boolean;
}

/** The latest open request; set before the event so a dial pad still loading picks it up. */
export const dialerRequest = shallowRef<OpenDialerDetail | null>(null);

export function openDialer(number?: string, contact?: Record<string, unknown> | null, autoStart = false): void {
  const detail: OpenDialerDetail = {};
  if (number) detail.number = number;
  if (contact) detail.contact = contact;
  if (autoStart) detail.autoStart = true;
  dialerRequest.value = detail;
  window.dispatchEvent(new CustomEvent<OpenDialerDetail>(OPEN_DIALER_EVENT, { detail }));
}
