// Wires the conversation list into the chat page: the global and socket
// stores, the route, the outbox, presence polling, the viewing heartbeat,
// window focus and the notices. The list's rules live in `useConversationList`
// and `createListRealtime`; this module only connects them.

import { computed, onBeforeUnmount, onMounted, onScopeDispose, ref, watch } from 'vue';
import { useRoute, useRouter, type RouteLocationNormalizedLoaded } from 'vue-router';
import { w } from '../../core/i18n';
import { useGlobalStore } from '../../core/stores/global';
import { userId as recordUserId } from '../../core/stores/gvars';
import { useWsStore } from '../../core/socket';
import {
  activeOrgId,
  flushWhenSocketConnects,
  markBubbleSent,
  OutboxService,
  setOutboxOrgSource,
  StorageService,
  useOutbox,
} from '../store';
import { useThreadStore } from '../thread/threadStore';
import { threadPrefetch } from '../thread/listBridge';
import { createListRealtime } from './listRealtime';
import { showMessageNotice, showNotice, showSystemNotification } from './notices';
import { constituentIds } from './grouping';
import { rowId, text } from './rows';
import { useConversationList, type NewChatRequest } from './useConversationList';
import { provideConversationRows } from '../../core/dialer/rows';

export const PRESENCE_POLL_MS = 30_000;
export const VIEWING_HEARTBEAT_MS = 20_000;
const CLOCK_MS = 30_000;

const listBase = (path: string) => (path.startsWith('/chat-ai') ? '/chat-ai' : '/chat');
const queryText = (v: unknown) => (typeof v === 'string' ? v : Array.isArray(v) && typeof v[0] === 'string' ? v[0] : '');

export function useChatListPage(options: { openNewChat?: (request: NewChatRequest) => void } = {}) {
  const global = useGlobalStore();
  const ws = useWsStore();
  const route = useRoute();
  const router = useRouter();

  const orgId = () => activeOrgId(global.gvars);
  const me = () => recordUserId(global.gvars) ?? '';
  const base = ref(listBase(route.path));

  const thread = useThreadStore();
  const list = useConversationList({
    storage: StorageService,
    prefetch: threadPrefetch(thread),
    orgId,
    userId: me,
    instance: () => global.instance,
    groups: () => global.groups as Record<string, Record<string, unknown>>,
    iga: () => global.gvars.IGA,
    fetchGroups: () => global.fetchGroups(),
    aiMode: () => base.value === '/chat-ai',
    wideScreen: () => global.wideScreen,
    sendWS: (frame) => ws.sendWS(frame),
    setChatUnreadCount: (n) => global.setChatUnreadCount(n),
    showInAddress: (id) => void router.push({ path: base.value, query: { id } }).catch(() => undefined),
    notify: showNotice,
    openNewChat: options.openNewChat,
    openMessages: (chatId, o) => void thread.loadConversation(chatId, { constituentIds: o.constituentIds, force: o.force }),
  });

  const open = (chatId: string) => void list.selectChat(chatId);
  const live = createListRealtime(list, {
    userId: me,
    orgId,
    hasFocus: () => document.hasFocus(),
    setTyping: (c, u, name, typing) => global.setTyping(c, u, name, typing),
    clearTyping: (c, u) => global.clearTyping(c, u),
    triggerNewUnreadMessage: (n) => global.triggerNewUnreadMessage(n),
    resetAvatarChecks: () => {
      global.checkedUrls = {};
    },
    showNotice: (n) => showMessageNotice(n, open),
    showSystemNotification: (n) => showSystemNotification(n, open),
    threadEvent: (frame) => void thread.handleThreadFrame(frame),
    translate: w,
  });

  // Every frame matters (two can arrive in one tick), so the watcher runs synchronously.
  watch(() => ws.msg, (frame) => live.handleFrame(frame), { flush: 'sync' });
  // The list counts customer messages and raises their alert itself (it knows
  // which conversation is shown); the socket stays quiet about them meanwhile.
  onScopeDispose(global.claimCustomerAlerts());

  // ---- outbox ------------------------------------------------------------------------
  setOutboxOrgSource(orgId);
  flushWhenSocketConnects(() => global.connected);
  void OutboxService.refreshPendingCount();
  useOutbox().onMessageSent((tempId, realId, chatId) => {
    const thread = list.prefetch.threads.get(chatId);
    if (thread && markBubbleSent(thread, tempId, realId)) list.prefetch.threads.set(chatId, { ...thread });
  });

  // ---- reconnection -------------------------------------------------------------------------
  // Frames sent while the socket was down are lost: once it is back, the
  // list's first page and the open conversation's messages are read again.
  let hadSocket = global.connected;
  watch(
    () => global.connected,
    (now) => {
      if (!now) return;
      if (!hadSocket) {
        hadSocket = true;
        return;
      }
      if (!list.started.value) return;
      void list.loader.mergeFirstPage();
      const shown = list.selectedRow.value;
      const id = list.selectedId.value;
      if (id) void thread.loadConversation(id, { constituentIds: shown ? constituentIds(shown) : [id], force: true });
    },
  );

  // ---- route ---------------------------------------------------------------------------
  const wantedId = (r: RouteLocationNormalizedLoaded) => queryText(r.params.id) || queryText(r.query.id);
  let openedFromRoute = '';
  let newChatFromRoute = '';

  function applyOpeningRules(): void {
    const q = route.query;
    const contactId = queryText(q.contactId);
    const wanted = wantedId(route);
    if (contactId) {
      if (!list.selectedId.value) {
        void list.handoffContactToChat({
          contactId,
          phone: queryText(q.phone),
          email: queryText(q.email),
          name: queryText(q.name),
          channel: queryText(q.channel),
        });
      }
      return;
    }
    // A contact with no conversation yet ("/chat?newContactId=…"): the new-conversation dialog, once per address.
    const newContactId = queryText(q.newContactId);
    if (newContactId && !wanted && newContactId !== newChatFromRoute) {
      newChatFromRoute = newContactId;
      list.newChat(newContactId);
    }
    if (wanted) {
      if (openedFromRoute !== wanted) {
        openedFromRoute = wanted;
        if (list.selectedId.value !== wanted) void list.selectChat(wanted);
      } else if (list.selectedId.value === wanted) {
        list.markShownReadIfUnread();
      }
      return;
    }
    // Wide screens open the newest conversation; the address stays as the user left it.
    const first = list.sortedChats.value[0];
    if (!list.selectedId.value && first && global.wideScreen) void list.selectChat(rowId(first), { silent: true });
  }

  // After the list is drawn: opening a conversation never delays the first rows.
  watch(list.sortedChats, applyOpeningRules, { flush: 'post' });
  watch(() => [route.params.id, route.query.id, route.query.contactId, route.query.newContactId], applyOpeningRules, { flush: 'post' });

  // Moving between "/chat" and "/chat-ai" keeps each path's selection for the way back.
  const remembered = new Map<string, string>();
  watch(
    () => listBase(route.path),
    (next, before) => {
      if (next === before) return;
      remembered.set(before, list.selectedId.value);
      base.value = next;
      const loadedBefore = list.started.value;
      list.clearSelection();
      openedFromRoute = '';
      if (!loadedBefore) return;
      void list.refreshChatsList().then(() => {
        const again = remembered.get(next);
        if (again) void list.selectChat(again);
      });
    },
  );

  // ---- the selection: viewing broadcasts and the store's chatInView ----------------------
  watch(list.selectedId, (id, before) => {
    if (before) global.broadcastViewing(before, false);
    if (id) global.broadcastViewing(id, true);
    global.chatInView = id;
  });

  // ---- presence of teammates -------------------------------------------------------------
  async function pollPresence(): Promise<void> {
    const uids = list.teammates.value.map((t) => t.id);
    if (!uids.length) return;
    if (global.connected) {
      global.requestPresence(uids);
      return;
    }
    try {
      const res = await fetch('/proc/push?a=presence', {
        method: 'POST',
        headers: { Accept: 'application/json', 'Content-Type': 'application/json' },
        body: JSON.stringify({ uids }),
      });
      const answer = (await res.json()) as { presence?: unknown; VC?: unknown };
      if (answer.presence && typeof answer.presence === 'object') live.mergePresence(answer.presence as Record<string, unknown>);
      if (answer.VC && typeof answer.VC === 'object') window.dispatchEvent(new CustomEvent('quillmere:vc', { detail: answer.VC }));
    } catch {
      // presence is best effort
    }
  }
  const onPresenceEvent = (e: Event) => {
    const detail = (e as CustomEvent).detail;
    if (detail && typeof detail === 'object') live.mergePresence(detail as Record<string, unknown>);
  };
  // The socket's own presence map (answers to our requests arrive there too).
  watch(() => global.presenceMap, (map) => live.mergePresence(map), { deep: false });

  // The rows kept on the device are read while the page is still being built,
  // so they are there for its first paint.
  void list.start().then(applyOpeningRules);

  // ---- focus, visibility, timers ---------------------------------------------------------------
  const onFocus = () => list.markShownReadIfUnread();
  const onVisibility = () => {
    if (document.visibilityState === 'visible') list.markShownReadIfUnread();
  };
  const timers: ReturnType<typeof setInterval>[] = [];
  // Calls placed from anywhere are filed on the conversation these rows hold.
  let returnRows = () => {};

  onMounted(() => {
    returnRows = provideConversationRows(() => list.rows.value as unknown as Record<string, unknown>[]);
    document.body.classList.add('has-chat-page');
    window.addEventListener('focus', onFocus);
    document.addEventListener('visibilitychange', onVisibility);
    window.addEventListener('quillmere:presence', onPresenceEvent);
    void pollPresence();
    timers.push(
      setInterval(() => void pollPresence(), PRESENCE_POLL_MS),
      setInterval(() => {
        if (document.visibilityState === 'visible' && list.selectedId.value) global.broadcastViewing(list.selectedId.value, true);
      }, VIEWING_HEARTBEAT_MS),
      setInterval(() => (list.clock.value = Math.floor(Date.now() / 1000)), CLOCK_MS),
    );
  });

  onBeforeUnmount(() => {
    returnRows();
    document.body.classList.remove('has-chat-page');
    window.removeEventListener('focus', onFocus);
    document.removeEventListener('visibilitychange', onVisibility);
    window.removeEventListener('quillmere:presence', onPresenceEvent);
    for (const t of timers) clearInterval(t);
    list.stop();
    if (list.selectedId.value) global.broadcastViewing(list.selectedId.value, false);
    global.chatInView = '';
  });

  /** Tags of the organisation as the filter bar lists them. */
  const tags = computed(() =>
    (global.GET_TAGS as Record<string, unknown>[])
      .filter((t) => t && typeof t === 'object')
      .map((t) => ({ id: text(t.i) || text(t.id), name: text(t.n) }))
      .filter((t) => t.id),
  );

  /** Teammates with their status entries, for the assignee menu. */
  const teammates = computed(() =>
    list.teammates.value.map((t) => ({ ...t, status: (global.groups[t.id] as Record<string, unknown> | undefined)?.user_status })),
  );

  return { list, live, tags, teammates, me, timeVersion: computed(() => Math.floor(list.clock.value / 60)) };
}
