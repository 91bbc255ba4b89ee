// The conversation list of the chat page: loaded rows, filters, search,
// selection, read marks and the contact hand-off. Everything outside the list
// (stores, socket, router, notices) reaches it through `ListEnv`, which the
// page builds from the application's stores and tests build from fakes.

import { computed, reactive, ref, watch, type Ref } from 'vue';
import type { ConversationRow } from '../types';
import type { StorageServiceApi } from '../store';
import { activeFilterCount, defaultFilters, unreadTotal, type FilterState, type SearchType } from './filters';
import { handoffFamily } from './families';
import { constituentIds } from './grouping';
import { availableInboxes, initialInboxSelection, isPartialSelection, teammatesOf, type GroupsEntry } from './inboxes';
import { createListLoader, createSearch, CACHED_ROWS } from './listLoader';
import { createMessagePrefetch, type MessagePrefetch } from './prefetch';
import { createVisibleList } from './visibleList';
import { byRecent, inboxIdsOf, isPlatformId, isSelectableId, matchesContact, newestRows, rowId, samePhone, text, unreadOf, visibilityOf } from './rows';

export interface NoticeRequest {
  message: string;
  type?: 'positive' | 'negative' | 'warning' | 'info';
  timeout?: number;
}

export interface NewChatRequest {
  contactId?: string;
  channel?: string;
  prefill?: { name?: string; phone?: string; email?: string };
}

export interface ListEnv {
  fetch?: typeof fetch;
  /** Where prefetched messages go (the thread store on the chat page); a cache of its own without one. */
  prefetch?: Pick<MessagePrefetch, 'threads' | 'prefetch' | 'addMessage'>;
  storage: Pick<StorageServiceApi, 'saveCachedChats' | 'getCachedChats' | 'saveCachedMessages' | 'getCachedMessages'>;
  orgId(): string;
  userId(): string;
  /** The page instance id (the socket store's). */
  instance(): string;
  groups(): Record<string, GroupsEntry>;
  /** The user's accessible inbox ids (`gvars.IGA`). */
  iga(): unknown;
  /** Loads the groups map (awaited at start when it is empty). */
  fetchGroups?(): Promise<unknown> | unknown;
  /** "/chat-ai": the assistant conversations. */
  aiMode(): boolean;
  wideScreen(): boolean;
  sendWS(frame: Record<string, unknown>): void;
  setChatUnreadCount(count: number): void;
  /** Where the selection goes in the address bar ("/chat?id=…"). */
  showInAddress?(id: string): void;
  notify?(notice: NoticeRequest): void;
  /** Opens the new-conversation dialog (the composer's). */
  openNewChat?(request: NewChatRequest): void;
  /**
   * Opens a conversation's messages (the thread store's opening: loaded unless
   * present, read again with `force`). Without it the list loads them into its
   * own cache.
   */
  openMessages?(chatId: string, opts: { constituentIds: readonly string[]; force: boolean }): void;
}

/** How long live changes wait before the head of the list is written to the device. */
export const KEEP_HEAD_MS = 2000;

export type HandoffRequest = { contactId?: string; phone?: string; email?: string; name?: string; channel?: string };

export function useConversationList(env: ListEnv) {
  const filters = reactive<FilterState>(defaultFilters());
  const selectedId = ref('');
  /** Panel shown on narrow screens: 1 list, 2 thread, 3 side panel. */
  const panel = ref(1);
  let inboxesInitialised = false;
  // Rows whose unread mark the user set while they were shown: not read again until left.
  const keptUnread = new Set<string>();

  const inboxes = computed(() => availableInboxes(env.groups(), env.iga()));
  const teammates = computed(() => teammatesOf(env.groups()));
  const noInboxSelected = () => inboxes.value.length > 0 && filters.inboxes.length === 0;

  const loader = createListLoader({
    fetch: env.fetch,
    selectedId: () => selectedId.value,
    params: () => ({
      disposition: filters.disposition,
      inboxes: filters.inboxes,
      ai: env.aiMode(),
      noInboxSelected: noInboxSelected(),
    }),
    afterPage: (rows) => {
      takeKept();
      void env.storage.saveCachedChats(rows.slice(0, CACHED_ROWS), env.orgId());
    },
  });
  /** Row changes not yet written to the device. */
  const takeKept = loader.changeReader();
  const search = createSearch(loader.fetchJson);
  const prefetch = env.prefetch ?? createMessagePrefetch({ storage: env.storage, orgId: env.orgId, fetch: env.fetch });
  const { rows, tick } = loader;

  const clock = ref(Math.floor(Date.now() / 1000));

  const visible = createVisibleList();
  const takeShown = loader.changeReader();
  const sortedChats = computed<ConversationRow[]>(() => {
    void tick.value;
    return visible.update(
      rows.value,
      { ...filters, searchResults: search.results.value },
      { selectedId: selectedId.value, userId: env.userId(), inboxes: inboxes.value, now: clock.value },
      takeShown(),
    );
  });

  const unreadCount = computed(() => {
    void tick.value;
    return unreadTotal(rows.value);
  });

  const filterCount = computed(() => activeFilterCount(filters, inboxes.value));

  /** The visible row standing for a conversation id (a grouped e-mail row for any of its constituents). */
  function visibleRowFor(id: string): ConversationRow | undefined {
    return sortedChats.value.find((r) => rowId(r) === id || (Array.isArray(r._constituentIds) && r._constituentIds.includes(id)));
  }

  const selectedRow = computed(() => {
    void tick.value;
    return selectedId.value ? visibleRowFor(selectedId.value) ?? loader.byId(selectedId.value) : undefined;
  });

  /** Every loaded conversation of the selected row's contact, newest first. */
  const contactChannelChats = computed<ConversationRow[]>(() => {
    void tick.value;
    const row = selectedRow.value;
    if (!row) return [];
    const x = text(row.x);
    const email = text(row.tc).includes('@') ? text(row.tc) : '';
    return rows.value
      .filter((r) => (x && r.x === x) || samePhone(r.tc, row.tc) || (email && matchesContact(r, { email })))
      .sort(byRecent);
  });

  // ---- inboxes -------------------------------------------------------------------

  function sendInboxSelection(): void {
    env.sendWS({ r: 'igs', igs: filters.inboxes.slice() });
  }

  function initInboxes(): void {
    filters.inboxes = initialInboxSelection(env.iga(), inboxes.value);
    inboxesInitialised = true;
    sendInboxSelection();
  }

  function onInboxesChange(ids?: string[]): void {
    if (ids) filters.inboxes = ids.slice();
    sendInboxSelection();
    void loader.refreshChatsList();
  }
  const selectAllInboxes = () => onInboxesChange(inboxes.value.map((b) => b.id));
  const clearAllInboxes = () => onInboxesChange([]);

  // ---- start -------------------------------------------------------------------------

  let firstLoadTimer: ReturnType<typeof setTimeout> | undefined;
  let countsOwned = false;

  /** Mount: rows kept on the device at once, then groups, then the first page. */
  async function start(): Promise<void> {
    const org = env.orgId();
    if (org && !rows.value.length) loader.showCached(await env.storage.getCachedChats(org));
    if (!Object.keys(env.groups() ?? {}).length && env.fetchGroups) {
      try {
        await env.fetchGroups();
      } catch {
        // without groups the list simply has no inbox filter
      }
    }
    if (loader.started.value) return;
    if (inboxes.value.length) {
      if (!inboxesInitialised) initInboxes();
      await loader.firstLoad();
    } else {
      firstLoadTimer = setTimeout(() => void loader.firstLoad(), 500);
    }
  }

  // The first time inboxes appear (groups loaded late), the selection starts.
  watch(
    () => [inboxes.value.length, env.iga()] as const,
    ([count]) => {
      if (count && !inboxesInitialised) initInboxes();
    },
  );

  // The store's customer count follows the list once the list has loaded
  // something, a task later: the badge is redrawn after the rows, once for a
  // burst of changes.
  let countTimer: ReturnType<typeof setTimeout> | undefined;
  watch(
    () => [unreadCount.value, loader.started.value && !loader.loading.value] as const,
    ([, loaded]) => {
      if (!loaded || countTimer !== undefined) return;
      countsOwned = true;
      countTimer = setTimeout(() => {
        countTimer = undefined;
        env.setChatUnreadCount(unreadCount.value);
      }, 0);
    },
  );

  // Live changes (new messages, read marks) reach the device too, a little
  // later and at most once per KEEP_HEAD_MS, so that an offline start shows
  // the list as it was last seen rather than as it was last loaded. Of the
  // newest rows, only those that changed since the last write are written.
  let keepTimer: ReturnType<typeof setTimeout> | undefined;
  watch(tick, () => {
    if (!loader.started.value || loader.loading.value || loader.provisional.value || keepTimer !== undefined) return;
    keepTimer = setTimeout(() => {
      keepTimer = undefined;
      const changed = takeKept();
      const head = newestRows(rows.value, CACHED_ROWS);
      const write = changed === 'all' ? head : head.filter((row) => changed.has(row));
      if (write.length) void env.storage.saveCachedChats(write, env.orgId());
    }, KEEP_HEAD_MS);
  });

  /**
   * Smart replies made for a conversation's newest message: kept on its row
   * (the row-level cache) and the row written to the device at once, so a
   * reload that starts from the device shows them without asking again.
   */
  function cacheSuggestions(chatId: string, suggestions: readonly unknown[], lastMessageDate: number): void {
    const row = loader.byId(chatId) ?? visibleRowFor(chatId);
    if (!row) return;
    if (row.ai_suggestions !== suggestions || row.ai_suggestions_d !== lastMessageDate) row.ai_suggestions_timestamp = Date.now();
    row.ai_suggestions = suggestions.slice(0, 2);
    row.ai_suggestions_d = lastMessageDate;
    void env.storage.saveCachedChats([row], env.orgId());
  }

  function stop(): void {
    if (firstLoadTimer !== undefined) clearTimeout(firstLoadTimer);
    if (keepTimer !== undefined) clearTimeout(keepTimer);
    if (countTimer !== undefined) clearTimeout(countTimer);
  }

  // ---- filters -----------------------------------------------------------------------

  function onDispositionChange(ds: number): void {
    filters.disposition = ds;
    void loader.refreshChatsList();
  }

  function onSearchResults(type: string, term: string): void {
    filters.searchTerm = term.trim();
    filters.searchType = (type === 'chat' ? 'Chats' : 'contacts') satisfies SearchType;
    void search.search(filters.searchTerm, filters.searchType);
  }

  function onSearchClear(): void {
    filters.searchTerm = '';
    search.clear();
  }

  function resetAllFilters(): void {
    const reload = filters.disposition !== 1 || isPartialSelection(filters.inboxes, inboxes.value);
    const fresh = defaultFilters();
    Object.assign(filters, { ...fresh, sort: filters.sort });
    filters.inboxes = initialInboxSelection(env.iga(), inboxes.value);
    search.clear();
    sendInboxSelection();
    if (reload) void loader.refreshChatsList();
  }

  // ---- read marks ----------------------------------------------------------------------

  /** Marks a conversation (and every conversation grouped with it) read, on the platform and for teammates. */
  function markRead(id: string, shown = visibleRowFor(id)): void {
    const ids = shown ? constituentIds(shown) : [id];
    const changed: ConversationRow[] = [];
    for (const row of [...ids.map((cid) => loader.byId(cid)), shown]) {
      if (row && row.ur) {
        row.ur = 0;
        changed.push(row);
      }
    }
    if (changed.length) loader.touchRows(changed);
    void loader.fetchJson(`/proc2/chat?a=markread&c=${ids.map(encodeURIComponent).join(',')}`);
    const source = shown ?? loader.byId(id);
    const gr = source ? visibilityOf(source) : [];
    const members = gr.length ? gr : source ? inboxIdsOf(source) : [];
    const frame = {
      f: env.userId(),
      i: env.instance(),
      type: 'chat_read',
      action: 'chat_read',
      a: 'chat_read',
      c: id,
      constituentIds: ids,
      ur: 0,
      b: 'chat_read',
    };
    for (const t of members.length ? members : ['#all#']) env.sendWS({ t, ...frame });
  }

  function onMarkUnread(row: ConversationRow): void {
    const id = rowId(row);
    if (!id) return;
    row.ur = 1;
    const loaded = loader.byId(id);
    if (loaded) loaded.ur = 1;
    if (id === selectedId.value) keptUnread.add(id);
    loader.touchRows(loaded && loaded !== row ? [row, loaded] : [row]);
    void loader.fetchJson(`/proc2/chat?a=unread&c=${encodeURIComponent(id)}`);
    env.notify?.({ message: 'Conversation marked as unread', type: 'info', timeout: 2000 });
  }

  /** Marks the shown conversation read when it has unread messages (window focused or shown again). */
  function markShownReadIfUnread(): void {
    const id = selectedId.value;
    if (!id || keptUnread.has(id)) return;
    const row = visibleRowFor(id);
    if (row && unreadOf(row.ur) > 0) markRead(id);
  }

  // ---- selection -----------------------------------------------------------------------

  /** Opens a conversation; `silent` leaves the address bar alone (an opening the user did not ask for). */
  async function selectChat(id: string, opts: { silent?: boolean } = {}): Promise<void> {
    if (!isSelectableId(id)) return;
    const again = selectedId.value === id;
    if (selectedId.value && !again) keptUnread.delete(selectedId.value);
    selectedId.value = id;
    panel.value = 2;
    if (!opts.silent) env.showInAddress?.(id);
    const shown = visibleRowFor(id);
    // A row known only from a search stays listed while it is open, so the
    // thread keeps it when the search is cleared.
    if (shown && !loader.byId(id) && !Array.isArray(shown._constituentIds)) loader.adopt(shown);
    if (isPlatformId(id) && !loader.byId(id) && !shown) await loader.lookUp(id);
    if (selectedId.value !== id) return; // another conversation was chosen meanwhile
    const row = visibleRowFor(id);
    markRead(id, row);
    const ids = row ? constituentIds(row) : [id];
    // Choosing the open conversation again reads its messages again.
    if (env.openMessages) env.openMessages(id, { constituentIds: ids, force: again });
    else for (const cid of ids) void prefetch.prefetch(cid);
  }

  /** Leaves the shown conversation (narrow screens: back to the list). */
  function clearSelection(): void {
    if (selectedId.value) keptUnread.delete(selectedId.value);
    selectedId.value = '';
    panel.value = 1;
  }

  function hoverChat(id: string): void {
    if (!env.wideScreen() || !id) return;
    const row = visibleRowFor(id);
    for (const cid of row ? constituentIds(row) : [id]) void prefetch.prefetch(cid);
  }

  // ---- contact hand-off ------------------------------------------------------------------

  let handingOff = false;

  /** Opens the contact's conversation on the requested channel (else the newest), or starts one. */
  async function handoffContactToChat(req: HandoffRequest): Promise<void> {
    if (handingOff || !(req.contactId || req.phone || req.email)) return;
    handingOff = true;
    try {
      const who = { contactId: req.contactId, phone: req.phone, email: req.email };
      let matches = rows.value.filter((r) => matchesContact(r, who));
      if (!matches.length) matches = await loader.contactConversations(who);
      matches = matches.slice().sort(byRecent);
      const family = req.channel ? handoffFamily(req.channel) : '';
      const pick = (family && matches.find((r) => handoffFamily(r.c) === family)) || matches[0];
      if (pick) {
        await selectChat(rowId(pick));
        return;
      }
      const channel = family || (req.phone ? 'tw' : req.email ? 'gm' : '');
      newChat(req.contactId, channel, { name: req.name, phone: req.phone, email: req.email });
    } finally {
      handingOff = false;
    }
  }

  function newChat(contactId?: string, channel?: string, prefill?: NewChatRequest['prefill']): void {
    env.openNewChat?.({ contactId, channel, prefill });
  }

  return {
    filters,
    selectedId,
    selectedRow,
    panel,
    rows,
    tick,
    loading: loader.loading,
    moreAllowed: loader.moreAllowed,
    started: loader.started,
    provisional: loader.provisional,
    inboxes,
    teammates,
    sortedChats,
    unreadCount,
    activeFilterCount: filterCount,
    contactChannelChats,
    searchResults: search.results,
    prefetch,
    loader,
    clock: clock as Ref<number>,
    countsOwned: () => countsOwned,
    start,
    stop,
    moreChats: loader.moreChats,
    refreshChatsList: loader.refreshChatsList,
    selectChat,
    clearSelection,
    markRead,
    markShownReadIfUnread,
    onMarkUnread,
    hoverChat,
    handoffContactToChat,
    newChat,
    onDispositionChange,
    onInboxesChange,
    selectAllInboxes,
    clearAllInboxes,
    resetAllFilters,
    onSearchResults,
    onSearchClear,
    cacheSuggestions,
    visibleRowFor,
  };
}

export type ConversationList = ReturnType<typeof useConversationList>;

