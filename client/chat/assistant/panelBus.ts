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
