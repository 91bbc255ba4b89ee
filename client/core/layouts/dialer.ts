// The layout's handle on the dialer. The dialer listens for the open event and
// keeps `isDialerOpen` current so the rail can show its entry as active.

import { ref } from 'vue';

export const OPEN_DIALER_EVENT = 'quillmere:open-dialer';
export const isDialerOpen = ref(false);

export interface OpenDialerDetail {
  /** The number to dial; absent opens the pad empty. */
  number?: string;
}

export function openDialer(number?: string): void {
  isDialerOpen.value = true;
  const detail: OpenDialerDetail = number ? { number } : {};
  window.dispatchEvent(new CustomEvent<OpenDialerDetail>(OPEN_DIALER_EVENT, { detail }));
}
