// How the composer reaches the assistant panel beside it: a request to run
// an action (with the draft for polishing), heard by the panel that is open.

import { ref } from 'vue';

export interface PanelRequest {
  action: 'suggest_reply' | 'polish';
  draft?: string;
  n: number;
}

export const panelRequest = ref<PanelRequest | null>(null);

export function askPanel(action: PanelRequest['action'], draft = ''): void {
  panelRequest.value = { action, draft, n: (panelRequest.value?.n ?? 0) + 1 };
}

let taken = 0;

/**
 * The newest request that no panel has run yet, once. The panel may be drawn
 * only after the request (its tab opens for it), so it asks on mount too.
 */
export function takePanelRequest(): PanelRequest | null {
  const r = panelRequest.value;
  if (!r || r.n <= taken) return null;
  taken = r.n;
  return r;
}
