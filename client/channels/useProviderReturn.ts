// Coming back to the channel page from a provider: the query a provider's
// redirect leaves (`t`, `err`, `msg`, `va_chan`, `call_id`) and the
// "chan_added" message an OAuth pop-up posts when it finishes.

import type { RouteLocationNormalizedLoaded, Router } from 'vue-router';
import { API_BASE_URL } from '../core/api/config';
import { chanAddedFrom, providerErrorMessage } from './channelRecords';
import type { SetupRequest } from './setup/requests';
import type { NoticeType } from './useChannelList';

export interface ProviderReturnEnv {
  route: RouteLocationNormalizedLoaded;
  router: Router;
  notify: (type: NoticeType, text: string, raw: string, timeout: number) => void;
  readChans: () => Promise<boolean>;
  openSetup: (request: SetupRequest) => void;
  openVoiceStudio: (vaChan: string, callId: string) => void;
}

const first = (v: unknown): string => (Array.isArray(v) ? first(v[0]) : typeof v === 'string' ? v : '');

function originOf(address: string): string {
  try {
    return new URL(address).origin;
  } catch {
    return '';
  }
}

export function useProviderReturn(env: ProviderReturnEnv) {
  const urlQuery = () => new URLSearchParams(window.location.search);
  /** A query value from the route, else from the window's own address. */
  const param = (key: string) => first(env.route.query[key]) || urlQuery().get(key) || '';

  /** Drops the provider's query from both the route and the address bar, without a new history entry. */
  function clearQuery() {
    if (window.location.search) {
      window.history.replaceState(window.history.state, '', window.location.pathname + window.location.hash);
    }
    if (Object.keys(env.route.query).length) void env.router.replace({ path: env.route.path, query: {} }).catch(() => {});
  }

  function onMessage(event: MessageEvent) {
    const data = event.data as { type?: unknown; email?: unknown } | null;
    if (!data || typeof data !== 'object' || data.type !== 'chan_added') return;
    if (!chanAddedFrom(event.origin, [originOf(API_BASE_URL), window.location.origin])) {
      console.log('[Channels] chan_added ignored from', event.origin);
      return;
    }
    const email = typeof data.email === 'string' ? data.email : '';
    if (email) env.notify('positive', 'Connected {name} successfully!', email, 3000);
    else env.notify('positive', 'Channel connected successfully!', '', 3000);
    void env.readChans();
  }

  function listen() {
    window.addEventListener('message', onMessage);
  }

  function stop() {
    window.removeEventListener('message', onMessage);
  }

  /** Acts on the query once the first list has arrived. */
  function afterRead() {
    const vaChan = param('va_chan');
    const callId = param('call_id');
    if (vaChan || callId) env.openVoiceStudio(vaChan, callId);

    const t = param('t');
    if (t === 'fbadd') env.openSetup({ dialog: 'social', tab: 'meta' });
    else if (t === 'tiktokadd' || param('setup') === 'tiktok') env.openSetup({ dialog: 'social', tab: 'tiktok' });

    const err = param('err');
    const msg = param('msg');
    if (err) {
      const [text, raw] = providerErrorMessage(err);
      env.notify('negative', text, raw, 4000);
      clearQuery();
    } else if (msg === 'ChannelAdded' || msg === 'TikTokConnected') {
      env.notify('positive', msg === 'ChannelAdded' ? 'Channel connected successfully!' : 'TikTok Direct Messages connected successfully!', '', 3000);
      void env.readChans();
      clearQuery();
    }
  }

  return { listen, stop, afterRead, onMessage };
}
