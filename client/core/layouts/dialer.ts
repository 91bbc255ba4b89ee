// The layout's handle on the dialer. The dialer listens for the open event and
// keeps `isDialerOpen` current so the rail can show its entry as active.

import { ref } from 'vue';

export const OPEN_DIALER_EVENT = 'quillmere:open-dialer';
export const isDialerOpen = ref(false);

export function openDialer(): void {
  isDialerOpen.value = true;
  window.dispatchEvent(new CustomEvent(OPEN_DIALER_EVENT));
}
