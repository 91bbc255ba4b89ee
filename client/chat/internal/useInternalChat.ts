// The internal chat page's state and operations: rows, messages and page
// counters, read marks and removed topics, opening, sending, the realtime
// frames, and the topic operations. The rules live in model.ts and frames.ts.

import { computed, reactive, ref, toRaw, watch, onBeforeUnmount } from 'vue';
import { Notify } from 'quasar';
import { useRouter } from 'vue-router';
import { useGlobalStore } from '../../core/stores/global';
import { useWsStore } from '../../core/socket/wsstore';
import { w } from '../../core/i18n';
import { newTempId } from '../thread/model';
import { showMessageNotice, showSystemNotification } from '../list/notices';
import type { MessageRecord } from '../types';
import {
  buildTopics,
  canUserViewChannel,
  getDeterministicDmId,
  getDmConvoId,
  getUnreadCounts,
  ids,
  isAdministrator,
  isChannel,
  isRemovedRecently,
  loadReadTimestamps,
  loadRemovedTopics,
  mergeTeamUsers,
  nameOfUser,
  ownName,
  peerOf,
  previewText,
  rowId,
  rowSender,
  saveReadTimestamps,
  saveRemovedTopics,
  text,
  type ChatContext,
  type InternalRow,
  type RemovedTopic,
  type TeamUser,
} from './model';
import { interpretInternalFrame, type CloseReason, type InternalAction } from './frames';
import { createTypingIndicator, type TypingTarget } from './typing';
import * as req from './requests';

export const PRESENCE_POLL_MS = 30_000;
/** A teammate's "typing..." fades when no stop arrives. */
const TYPING_SHOWN_MS = 6000;

const nowSec = () => Math.floor(Date.now() / 1000);
const seconds = (v: unknown) => {
  const n = Number(v);
  return Number.isFinite(n) ? (n > 100_000_000_000 ? n / 1000 : n) : 0;
};

export interface TopicDraft {
  name: string;
  desc: string;
  private: boolean;
  invitees: string[];
  initial: string;
}

export function useInternalChat() {
  const global = useGlobalStore();
  const ws = useWsStore();
  const router = useRouter();

  const rows = ref<InternalRow[]>([]);
  const messages = reactive<Record<string, Record<string, MessageRecord>>>({});
  const pages: Record<string, number> = {};
  const teamList = ref<unknown[]>([]);
  const readTs = ref<Record<string, number>>({});
  const removed = ref<Record<string, RemovedTopic>>({});
  const selectedId = ref('');
  const peerId = ref('');
  const draft = ref('');
  const typingBy = ref<Record<string, Record<string, string>>>({});
  const presence = ref<Record<string, string>>({});
  const searchTerm = ref('');
  const listPage = ref(0);
  const moreAllowed = ref(true);
  const loading = ref(false);
  const started = ref(false);
  const hasFocus = ref(typeof document === 'undefined' ? true : document.hasFocus());
  const scrollSignal = ref(0);
  // Frames that change a row's fields (not just its list) are counted here so views recompute.
  const version = ref(0);

  const userId = computed(() => text(global.gvars.UID) || text(global.gvars.uid));
  const email = computed(() => text(global.gvars.UEMAIL) || text(global.gvars.e));
  const orgId = computed(() => text(global.gvars.UOS) || text(global.gvars.OS));
  const teamUsers = computed<TeamUser[]>(() => mergeTeamUsers(global.groups, teamList.value));
  const teammates = computed(() => teamUsers.value.filter((u) => u.id !== userId.value));

  function context(): ChatContext {
    return {
      userId: userId.value,
      email: email.value,
      gvars: global.gvars,
      groups: groupsRaw(),
      teamUsers: teamUsers.value,
      removed: removed.value,
      rows: rawRows(),
      now: Date.now(),
    };
  }

  const topics = computed(() => {
    void version.value;
    return buildTopics(context(), global.channels as unknown[]);
  });
  const removedTopics = computed(() => Object.values(removed.value).filter((r) => isRemovedRecently(r.id, { removed: removed.value, now: Date.now() })));
  // The rules read the rows without Vue's tracking: with thousands of rows every
  // tracked read adds up, and the views recompute on `version` anyway.
  const rawRows = (): InternalRow[] => toRaw(rows.value);
  const groupsRaw = () => toRaw(global.groups);
  /** The row with an id, as the reactive object the views hold. */
  function findRow(id: string): InternalRow | undefined {
    const k = rawRows().findIndex((r) => rowId(r) === id);
    return k >= 0 ? rows.value[k] : undefined;
  }
  const selectedRow = computed(() => {
    void version.value;
    return findRow(selectedId.value);
  });
  const isTopicSelected = computed(() => isChannel(selectedRow.value, groupsRaw()));

  // ---- unread ----------------------------------------------------------------------------

  const unreadInput = () => ({ userId: userId.value, email: email.value, readTs: readTs.value, messages });
  // Every sidebar entry's count in one pass over the rows, redone when anything changes.
  const unreadIndex = computed(() => {
    void version.value;
    const input = { ...unreadInput(), messages: toRaw(messages) };
    return getUnreadCounts(topics.value.map(rowId), teammates.value.map((u) => u.id), rawRows(), input, groupsRaw());
  });
  function unreadOf(target: { topic?: string; peer?: string }): number {
    const index = unreadIndex.value;
    if (target.topic) return index.topics.get(target.topic) ?? 0;
    return target.peer ? (index.peers.get(target.peer) ?? 0) : 0;
  }
  const internalTotal = computed(() => {
    const index = unreadIndex.value;
    let n = 0;
    for (const c of index.topics.values()) n += c;
    for (const c of index.peers.values()) n += c;
    return n;
  });
  watch(internalTotal, (n) => {
    if (started.value) global.setInternalUnreadCount(n);
  });

  // ---- local memory ------------------------------------------------------------------------

  function reloadMemory(): void {
    readTs.value = loadReadTimestamps(userId.value);
    removed.value = loadRemovedTopics(userId.value, Date.now());
  }
  watch(userId, reloadMemory);

  function setRead(keys: string[], at: number): void {
    const next = { ...readTs.value };
    for (const k of keys) if (k) next[k] = at;
    readTs.value = next;
    saveReadTimestamps(userId.value, next);
  }

  function rememberRemoved(id: string, name: string, row?: InternalRow): void {
    const others = ids(row?.gr ?? global.groups[id]?.gr).filter((u) => u !== userId.value);
    removed.value = {
      ...removed.value,
      [id]: { id, n: name || text(row?.n), desc: text(row?.desc), removedAt: Date.now(), is_shared: row?.is_shared, chan_type: row?.chan_type, c: text(row?.c), t: text(row?.t), gr: others },
    };
    saveRemovedTopics(userId.value, removed.value);
  }

  function forgetRemoved(id: string): void {
    if (!(id in removed.value)) return;
    const next = { ...removed.value };
    delete next[id];
    removed.value = next;
    saveRemovedTopics(userId.value, next);
  }

  // ---- loading -------------------------------------------------------------------------------

  function acceptRow(raw: InternalRow): InternalRow | null {
    const row = { ...raw };
    if (!rowId(row)) return null;
    if (!canUserViewChannel(row, context())) return null;
    const id = rowId(row);
    const mark = Math.max(readTs.value[id] ?? 0, typeof row.g === 'string' ? (readTs.value[row.g] ?? 0) : 0);
    const s = rowSender(row);
    if (s === userId.value || s === email.value || (mark > 0 && mark >= seconds(row.d))) row.ur = 0;
    return row;
  }

  function mergeRows(list: InternalRow[]): void {
    const next = [...rawRows()];
    const at = new Map(next.map((r, k) => [rowId(r), k]));
    for (const raw of list) {
      const row = acceptRow(raw);
      if (!row) continue;
      const k = at.get(rowId(row));
      if (k !== undefined) next[k] = { ...next[k], ...row, nm: next[k].nm, isTemp: false };
      else at.set(rowId(row), next.push(row) - 1);
    }
    rows.value = next;
  }

  /** Loads one list page; false when it was empty or failed (paging ends). */
  async function loadListPage(page: number): Promise<boolean> {
    try {
      const answer = (await req.getJson(req.listUrl(page))) as { result?: unknown } | null;
      const list = Array.isArray(answer?.result) ? (answer.result as InternalRow[]) : [];
      if (!list.length) return false;
      mergeRows(list);
      listPage.value = Math.max(listPage.value, page);
      return true;
    } catch {
      return false;
    }
  }

  async function moreChats(): Promise<void> {
    if (!moreAllowed.value || loading.value) return;
    loading.value = true;
    try {
      if (!(await loadListPage(listPage.value + 1))) moreAllowed.value = false;
    } finally {
      loading.value = false;
    }
  }

  async function loadTeam(): Promise<void> {
    try {
      const a = await req.getJson(req.TEAM_URL);
      if (Array.isArray(a)) teamList.value = a;
    } catch {
      /* the groups map still names the team */
    }
  }

  /** Rows for visible topics and teammates that have none yet. */
  function ensureLocalRows(): void {
    const made: InternalRow[] = [];
    for (const t of topics.value) if (!findRow(rowId(t))) made.push(topicRow(t));
    for (const u of teammates.value) {
      const id = getDmConvoId(u.id, rawRows(), userId.value, groupsRaw());
      if (!findRow(id)) made.push(dmRow(u.id, id));
    }
    if (made.length) rows.value = [...rawRows(), ...made];
  }

  function topicRow(t: InternalRow): InternalRow {
    const gr = ids(t.gr);
    return { ...t, gr: gr.length ? gr : [userId.value], ur: 0, isTemp: true };
  }

  function dmRow(peer: string, id = getDeterministicDmId(userId.value, peer)): InternalRow {
    return { id, c: 'it', g: [userId.value, peer] as unknown as string[], gr: [userId.value, peer], tc: peer, n: nameOfUser(peer, context(), 'Direct Message'), ur: 0, b: '', d: 0, isTemp: true };
  }

  async function start(openId: string): Promise<void> {
    reloadMemory();
    if (!global.gLoaded) await global.fetchGvars();
    reloadMemory();
    await Promise.allSettled([global.fetchGroups(), loadTeam(), global.fetchChannels()]);
    if (!(await loadListPage(1))) moreAllowed.value = false;
    ensureLocalRows();
    started.value = true;
    global.setInternalUnreadCount(internalTotal.value);
    const first = openId || '';
    if (first) {
      if (teammates.value.some((u) => u.id === first)) selectInternalUser(first);
      else void selectChat(first);
    }
    pollPresence();
  }

  // ---- presence ---------------------------------------------------------------------------------

  async function pollPresence(): Promise<void> {
    const uids = teamUsers.value.map((u) => u.id);
    if (!uids.length) return;
    if (global.connected) {
      global.requestPresence(uids);
      return;
    }
    try {
      const res = await fetch(req.PRESENCE_URL, {
        method: 'POST',
        headers: { Accept: 'application/json', 'Content-Type': 'application/json' },
        body: JSON.stringify({ uids }),
      });
      const a = (await res.json()) as { presence?: unknown };
      if (a.presence && typeof a.presence === 'object') presence.value = { ...presence.value, ...(a.presence as Record<string, string>) };
    } catch {
      // presence is best effort
    }
  }
  const presenceTimer = setInterval(() => void pollPresence(), PRESENCE_POLL_MS);
  const presenceOf = (uid: string) => global.presenceMap[uid] || presence.value[uid] || 'offline';

  // ---- opening ------------------------------------------------------------------------------------

  async function selectChat(id: string): Promise<void> {
    if (!id) return;
    typing.stop();
    let row = findRow(id);
    if (!row) {
      const topic = topics.value.find((t) => rowId(t) === id);
      if (topic) row = addRow(topicRow(topic));
      else {
        const peer = teammates.value.find((u) => getDmConvoId(u.id, rawRows(), userId.value, groupsRaw()) === id);
        if (peer) row = addRow(dmRow(peer.id, id));
      }
    }
    if (row && isChannel(row, groupsRaw()) && global.gLoaded && !canUserViewChannel(row, context())) {
      invalidateChannelSession(id, 'denied', text(row.n));
      return;
    }
    const previous = findRow(selectedId.value);
    if (previous && selectedId.value !== id) previous.nm = draft.value || undefined;
    selectedId.value = id;
    peerId.value = row && !isChannel(row, groupsRaw()) ? peerOf(row, userId.value) : id;
    global.chatInView = id;
    void router.replace('/chat-internal?id=' + encodeURIComponent(id)).catch(() => undefined);
    draft.value = row?.nm ?? '';
    markChatRead(id);
    const page = (pages[id] ?? 0) + 1;
    pages[id] = page;
    try {
      const a = (await req.getJson(req.messagesUrl(page, id))) as { ok?: unknown; result?: unknown; err?: unknown } | null;
      if (req.answerErr(a).includes('Access denied')) {
        invalidateChannelSession(id, 'denied', text(row?.n));
        return;
      }
      if (Array.isArray(a?.result)) {
        const map = (messages[id] ??= {});
        for (const m of a.result as MessageRecord[]) {
          const mid = text(m.id) || text(m.i) || text(m._id);
          if (mid && !map[mid]) map[mid] = { ...m, id: mid };
        }
        version.value++;
      }
    } catch {
      // the thread stays as it was
    }
  }

  /** Closes the shown conversation without leaving it (narrow screens go back to the list); its draft stays with its row. */
  function clearSelection(): void {
    typing.stop();
    const row = findRow(selectedId.value);
    if (row) row.nm = draft.value || undefined;
    selectedId.value = '';
    peerId.value = '';
    draft.value = '';
    global.chatInView = '';
    void router.replace('/chat-internal').catch(() => undefined);
  }

  function addRow(row: InternalRow, first = false): InternalRow {
    rows.value = first ? [row, ...rawRows()] : [...rawRows(), row];
    return rows.value[first ? 0 : rows.value.length - 1];
  }

  function selectInternalUser(peer: string): void {
    const id = getDmConvoId(peer, rawRows(), userId.value, groupsRaw());
    if (!findRow(id)) addRow(dmRow(peer, id));
    void selectChat(id);
  }

  function selectInternalChannel(topic: InternalRow): void {
    const id = rowId(topic);
    if (!canUserViewChannel({ ...topic }, context())) {
      invalidateChannelSession(id, 'denied', text(topic.n));
      return;
    }
    const row = findRow(id);
    if (row) Object.assign(row, { n: topic.n, desc: topic.desc, private: topic.private, chan_type: topic.chan_type });
    else addRow(topicRow(topic));
    void selectChat(id);
  }

  // ---- read state ------------------------------------------------------------------------------------

  function membersOf(row: InternalRow | undefined): string[] {
    if (!row) return [];
    if (!isChannel(row, groupsRaw())) {
      const p = peerOf(row, userId.value);
      return p ? [p] : [];
    }
    return ids(row.gr).filter((u) => u !== userId.value && teamUsers.value.some((t) => t.id === u));
  }

  function markChatRead(id: string): void {
    const row = findRow(id);
    const at = Math.max(nowSec(), seconds(row?.d));
    const isTopic = isChannel(row, groupsRaw());
    const key = isTopic ? (typeof row?.g === 'string' && row.g ? row.g : id) : row ? peerOf(row, userId.value) : '';
    setRead([id, key], at);
    let changed = false;
    for (const r of rawRows()) {
      if ((rowId(r) === id || (isTopic && r.g === key)) && r.ur) {
        r.ur = 0;
        changed = true;
      }
    }
    for (const m of Object.values(messages[id] ?? {})) if (text(m.s) !== userId.value && m.st !== 'read') m.st = 'read';
    version.value++;
    if (changed) void global.fetchUnreadCounts();
    if (!row || row.isTemp) return;
    void req.getJson(req.markReadUrl(id)).catch(() => undefined);
    for (const t of membersOf(row)) {
      const base = { t, f: userId.value, i: global.instance, c: id };
      ws.sendWS({ ...base, type: 'msg_status', action: 'msg_status', a: 'msg_status', st: 'read' });
      ws.sendWS({ ...base, type: 'chat_read', action: 'chat_read', a: 'chat_read', b: 'chat_read' });
    }
  }

  const onFocus = () => {
    hasFocus.value = true;
    if (selectedId.value) markChatRead(selectedId.value);
  };
  const onBlur = () => {
    hasFocus.value = false;
  };
  const onVisibility = () => {
    if (document.visibilityState === 'visible' && selectedId.value) markChatRead(selectedId.value);
  };
  window.addEventListener('focus', onFocus);
  window.addEventListener('blur', onBlur);
  document.addEventListener('visibilitychange', onVisibility);

  // ---- typing -----------------------------------------------------------------------------------------

  const typing = createTypingIndicator({
    now: () => Date.now(),
    send(target: TypingTarget, on: boolean) {
      global.broadcastTyping(target.conv, target.channel, on);
      if (!target.peer) return;
      global.broadcastTyping(target.peer, target.channel, on);
      const g = global.gvars;
      ws.sendWS({
        t: target.peer,
        f: userId.value,
        i: global.instance,
        type: 'typing',
        action: 'typing',
        c: target.conv,
        s: userId.value,
        name: text(g.UN) || text(g.NAME) || text(g.nf) || 'Colleague',
        typing: on,
        chan: target.channel,
      });
    },
  });

  function currentTypingTarget(): TypingTarget | null {
    const row = selectedRow.value;
    if (!selectedId.value) return null;
    const topic = isChannel(row, groupsRaw());
    return { conv: selectedId.value, channel: text(row?.c) || 'it', peer: topic ? '' : peerId.value };
  }

  function onDraftInput(value: string): void {
    draft.value = value;
    const target = currentTypingTarget();
    if (target) typing.input(target, value);
  }

  const typingTimers = new Map<string, ReturnType<typeof setTimeout>>();
  function setTyper(conv: string, typer: string, name: string, on: boolean): void {
    const key = conv + '\u0000' + typer;
    clearTimeout(typingTimers.get(key));
    typingTimers.delete(key);
    const map = { ...(typingBy.value[conv] ?? {}) };
    if (on) {
      map[typer] = name || nameOfUser(typer, context());
      typingTimers.set(key, setTimeout(() => setTyper(conv, typer, name, false), TYPING_SHOWN_MS));
    } else delete map[typer];
    typingBy.value = { ...typingBy.value, [conv]: map };
  }
  const typersOf = (conv: string) => Object.values(typingBy.value[conv] ?? {});

  // ---- sending ---------------------------------------------------------------------------------------------

  function targetOf(row: InternalRow | undefined, conv: string): string {
    return text(row?.tc) || peerId.value || selectedId.value || conv;
  }

  function frameFor(m: MessageRecord, target: string): Record<string, unknown> {
    const frame: Record<string, unknown> = { i: m.id, c: m.c, oc: 'it', t: target, s: userId.value, f: userId.value, b: text(m.b) };
    if (m.me) {
      frame.me = m.me;
      frame.h = m.h ?? 0;
    }
    return frame;
  }

  function putMessage(conv: string, m: MessageRecord): void {
    (messages[conv] ??= {})[text(m.id)] = m;
    version.value++;
    scrollSignal.value++;
  }

  /** Sends the box's text; false when nothing left (the text then stays in the box). */
  function send(): boolean {
    const conv = selectedId.value;
    const body = draft.value.trim();
    const row = findRow(conv);
    if (!conv || !body || !row || !canUserViewChannel(row, context())) return false;
    const m: MessageRecord = { id: newTempId(), c: conv, b: body, d: nowSec(), s: userId.value, f: userId.value, oc: 'it', st: 'sending' };
    const target = targetOf(row, conv);
    if (!ws.sendWS(frameFor(m, target))) {
      Notify.create({ type: 'negative', position: 'top', timeout: 4000, message: w('Message not sent: the connection is down. Your text is still in the box.') });
      return false;
    }
    m.t = target;
    putMessage(conv, m);
    Object.assign(row, { b: previewText(body), d: m.d, s: userId.value, ur: 0 });
    setRead([conv, peerId.value], nowSec());
    draft.value = '';
    row.nm = undefined;
    typing.stop();
    return true;
  }

  /** Sends a bubble that was perhaps not sent again, under the same temporary id. */
  function retry(m: MessageRecord): void {
    const conv = text(m.c);
    const row = findRow(conv);
    const target = text(m.t) || targetOf(row, conv);
    if (!ws.sendWS(frameFor(m, target))) {
      Notify.create({ type: 'negative', position: 'top', timeout: 3000, message: w('Still not connected. Try again in a moment.') });
      return;
    }
    Object.assign(m, { st: 'sending', _retry: undefined, err: undefined });
    version.value++;
  }

  function discard(m: MessageRecord): void {
    const conv = text(m.c);
    if (messages[conv]) delete messages[conv][text(m.id)];
    version.value++;
  }

  // A dropped socket may have taken bubbles with it that the platform never confirmed.
  watch(
    () => global.connected,
    (on) => {
      if (on) return;
      for (const map of Object.values(messages)) {
        for (const m of Object.values(map)) {
          if (m.st === 'sending' && text(m.id).startsWith('tmp-')) Object.assign(m, { st: 'failed', _retry: 'socket', err: w('Perhaps not sent: the connection dropped') });
        }
      }
      version.value++;
    },
  );

  /** Sends a prepared media message (its bubble is shown already); a closed socket marks it perhaps not sent. */
  function sendMediaMessage(conv: string, m: MessageRecord, preview: string): boolean {
    const row = findRow(conv);
    const target = targetOf(row, conv);
    m.t = target;
    const ok = ws.sendWS(frameFor(m, target));
    if (row) Object.assign(row, { b: preview, d: nowSec(), s: userId.value, ur: 0 });
    setRead([conv, peerId.value], nowSec());
    if (!ok) Object.assign(m, { st: 'failed', _retry: 'socket', err: w('Perhaps not sent: the connection dropped') });
    version.value++;
    return ok;
  }

  /** Sends a message that is not typed in the box (the first message of a new topic). */
  function sendText(conv: string, body: string): void {
    const keep = draft.value;
    const was = selectedId.value;
    selectedId.value = conv;
    draft.value = body;
    send();
    selectedId.value = was;
    draft.value = was === conv ? '' : keep;
  }

  // ---- frames ------------------------------------------------------------------------------------------------

  watch(() => ws.msg, (frame) => {
    try {
      handleFrame(frame);
    } catch (e) {
      console.error('[InternalChat] frame skipped:', e);
    }
  }, { flush: 'sync' });

  function handleFrame(frame: unknown): void {
    if (!started.value) return;
    const action = interpretInternalFrame(frame, {
      ...context(),
      orgId: orgId.value,
      shownId: selectedId.value,
      hasFocus: hasFocus.value && (typeof document === 'undefined' || document.visibilityState !== 'hidden'),
      topics: topics.value,
    });
    apply(action);
    // The socket core counts internal messages on its own after the pages saw the frame;
    // while this page is open its count (which drops what the user may not see) is the one shown.
    queueMicrotask(() => {
      if (global.unreadInternalCount !== internalTotal.value) global.setInternalUnreadCount(internalTotal.value);
    });
  }

  function apply(a: InternalAction): void {
    switch (a.kind) {
      case 'close':
        if (a.reason === 'removed') rememberRemoved(a.topic, a.name, findRow(a.topic));
        invalidateChannelSession(a.topic, a.reason, a.name);
        return;
      case 'membership':
        return applyMembership(a);
      case 'deleted':
        forgetRemoved(a.topic);
        if (a.had || findRow(a.topic) || isAdministrator(global.gvars)) {
          const byName = a.byName || (a.by ? nameOfUser(a.by, context(), '') : '') || w('A teammate');
          invalidateChannelSession(a.topic, a.reason, a.name || text(findRow(a.topic)?.n), byName);
        }
        return;
      case 'typing':
        setTyper(a.conv, a.typer, a.name, a.on);
        if (a.typer !== a.conv) setTyper(a.typer, a.typer, a.name, a.on);
        return;
      case 'read':
        for (const m of Object.values(messages[a.conv] ?? {})) if (text(m.s) === userId.value) m.st = a.st;
        version.value++;
        return;
      case 'rpi': {
        const map = messages[a.conv];
        const m = map?.[a.temp];
        if (map && m) {
          delete map[a.temp];
          map[a.id] = { ...m, id: a.id, st: 'sent', _retry: undefined, err: undefined };
        }
        const row = findRow(a.conv);
        if (row) row.isTemp = false;
        version.value++;
        return;
      }
      case 'message':
        return applyMessage(a);
      default:
        return;
    }
  }

  function applyMembership(a: Extract<InternalAction, { kind: 'membership' }>): void {
    const me = userId.value;
    const row = findRow(a.topic);
    const name = a.name || text(row?.n) || w('Group Topic');
    const byMe = !!a.by && a.by === me;
    if (a.selfRemoved) {
      rememberRemoved(a.topic, name, { ...(row ?? { id: a.topic }), gr: a.gr.length ? a.gr : ids(row?.gr) } as InternalRow);
      invalidateChannelSession(a.topic, byMe ? 'self' : 'removed', name);
      return;
    }
    const groups = { ...global.groups };
    if (a.selfAdded) {
      forgetRemoved(a.topic);
      const iga = ids(global.gvars.IGA);
      if (!iga.includes(a.topic)) global.gvars = { ...global.gvars, IGA: [...iga, a.topic] };
      const gr = a.gr.length ? a.gr : [me];
      if (row) Object.assign(row, { gr, n: name });
      else addRow({ id: a.topic, c: 'it', t: 'i', g: a.topic, gr, n: name, ur: 0, d: nowSec(), b: '', isTemp: true } as InternalRow, true);
      if (!byMe) Notify.create({ type: 'info', position: 'top', timeout: 4000, message: `${w('You were added to topic:')} "${name}"` });
      void global.fetchGroups();
    } else if (row) {
      if (a.gr.length) row.gr = a.gr;
      if (a.name) row.n = a.name;
    }
    for (const uid of [...a.added, ...a.removed]) {
      const entry = groups[uid];
      if (!entry || entry.t !== 'u') continue;
      const list = ids(entry.iga).filter((x) => x !== a.topic);
      groups[uid] = { ...entry, iga: a.added.includes(uid) ? [...list, a.topic] : list };
    }
    if (groups[a.topic] && a.gr.length) groups[a.topic] = { ...groups[a.topic], gr: a.gr, ...(a.name ? { n: a.name } : {}) };
    global.groups = groups;
    version.value++;
    const member = a.gr.includes(me) || ids(findRow(a.topic)?.gr).includes(me);
    if (!byMe && member && !a.selfAdded) {
      const say = (uid: string, verb: string, names: unknown) =>
        Notify.create({ type: 'info', position: 'top', timeout: 4000, message: `${namedIn(uid, names)} ${w(verb)} "${name}"` });
      for (const uid of a.added) if (uid !== me) say(uid, 'was added to', undefined);
      for (const uid of a.removed) if (uid !== me) say(uid, 'was removed from', undefined);
    }
  }

  function namedIn(uid: string, names: unknown): string {
    if (names && typeof names === 'object' && !Array.isArray(names)) {
      const n = text((names as Record<string, unknown>)[uid]);
      if (n) return n;
    }
    return nameOfUser(uid, context(), w('Teammate'));
  }

  function applyMessage(a: Extract<InternalAction, { kind: 'message' }>): void {
    const m = a.message;
    const sender = text(m.s) || text(m.f);
    const me = userId.value;
    const mine = sender === me;
    setTyper(a.conv, sender, '', false);
    const map = (messages[a.conv] ??= {});
    const id = text(m.id);
    if (map[id]) return;
    const fresh: MessageRecord = { ...m, st: mine ? 'sent' : text(m.st) || undefined };
    if (!mine && a.counted) fresh.ur = 1;
    map[id] = fresh;
    scrollSignal.value++;
    let row = findRow(a.conv);
    if (!row && !a.topic) {
      const k = rawRows().findIndex((r) => !isChannel(r, groupsRaw()) && (r.tc === sender || ids(r.gr).includes(sender)) && ids(r.gr).includes(me));
      if (k >= 0) row = rows.value[k];
    }
    if (!row) {
      if (mine) {
        void loadListPage(1);
        return;
      }
      if (a.topic) {
        const known = topics.value.find((t) => rowId(t) === a.conv);
        const gr = ids(m.gr);
        row = addRow({ id: a.conv, c: 'it', t: 'i', g: a.conv, gr: gr.length ? gr : [a.conv], n: text(known?.n) || text(global.groups[a.conv]?.n) || 'Group Topic', ur: 0 } as InternalRow, true);
      } else {
        row = addRow({ id: a.conv, c: 'it', g: [me, sender] as unknown as string[], gr: [me, sender], tc: sender, n: nameOfUser(sender, context(), '') || text(m.n) || 'Direct Message', ur: 0 } as InternalRow, true);
      }
    }
    const when = seconds(m.d) || nowSec();
    Object.assign(row, { s: sender, d: when, b: text(m.b) ? previewText(text(m.b)) : '[Attachment]', isTemp: false });
    if (mine) {
      row.ur = 0;
      setRead([a.conv, a.topic ? a.conv : peerOf(row, me)], when);
    } else if (a.counted) {
      row.ur = (typeof row.ur === 'number' ? row.ur : 0) + 1;
    } else {
      row.ur = 0;
      markChatRead(a.conv);
    }
    version.value++;
    if (a.counted) {
      global.triggerNewUnreadMessage(internalTotal.value);
      notice(a, row, sender);
    }
  }

  function notice(a: Extract<InternalAction, { kind: 'message' }>, row: InternalRow, sender: string): void {
    const body = text(a.message.b);
    const shown = !body && a.message.me ? '[Attachment]' : body.length > 50 ? body.slice(0, 50) + '...' : body;
    let name = nameOfUser(sender, context(), '') || (!a.topic ? text(row.n) : '') || w('Teammate');
    if (a.topic) name += ' in #' + (text(row.n) || w('Group Topic'));
    const n = { style: 'teammate' as const, name, text: shown, chatId: a.conv };
    if (hasFocus.value) showMessageNotice(n, (id) => void selectChat(id));
    else showSystemNotification(n, (id) => void selectChat(id));
  }

  // ---- closing -----------------------------------------------------------------------------------------------

  function invalidateChannelSession(id: string, reason: CloseReason, name = '', byName = ''): void {
    const label = name || text(findRow(id)?.n) || text(global.groups[id]?.n);
    delete messages[id];
    if (selectedId.value === id) {
      typing.stop();
      selectedId.value = '';
      peerId.value = '';
      draft.value = '';
      global.chatInView = '';
      void router.replace('/chat-internal').catch(() => undefined);
    }
    const say = (message: string, timeout: number, type = 'info') => Notify.create({ type, position: 'top', timeout, message });
    if (reason === 'self') say(`${w('You left the channel')} "${label}".`, 3500);
    else if (reason === 'denied') say(w('Access denied: You do not have permission to view this channel.'), 4000, 'negative');
    else if (reason === 'removed') {
      say(`${w('You were removed from topic')} "${label}".`, 5000, 'warning');
      if (!(id in removed.value)) rememberRemoved(id, label, findRow(id));
    } else if (reason === 'deleted') {
      forgetRemoved(id);
      say(`${byName || w('A teammate')} ${w('deleted the topic')} "${label}".`, 5000, 'warning');
    }
    rows.value = rawRows().filter((r) => rowId(r) !== id && !(typeof r.g === 'string' && r.g === id && isChannel(r, groupsRaw())));
    global.channels = global.channels.filter((c) => text((c as Record<string, unknown>).id) !== id);
    const iga = ids(global.gvars.IGA);
    if (iga.includes(id)) global.gvars = { ...global.gvars, IGA: iga.filter((x) => x !== id) };
    const groups: typeof global.groups = {};
    for (const [k, g] of Object.entries(global.groups)) {
      if (k === id) continue;
      groups[k] = Array.isArray(g.iga) && ids(g.iga).includes(id) ? { ...g, iga: ids(g.iga).filter((x) => x !== id) } : g;
    }
    global.groups = groups;
    version.value++;
    if (reason === 'deleted') void global.fetchGroups();
  }

  // ---- membership and topics -------------------------------------------------------------------------------

  const isUserInChatGr = (uid: string) => ids(selectedRow.value?.gr).includes(uid);
  const isSoleMemberOfTopic = (row: InternalRow | undefined = selectedRow.value) => {
    const gr = ids(row?.gr);
    return gr.length === 1 && gr[0] === userId.value;
  };
  const canDeleteCurrentTopic = computed(() => {
    const row = selectedRow.value;
    if (!row || !isChannel(row, groupsRaw())) return false;
    const creator = text(row.creator) || text(row.u) || text(global.groups[rowId(row)]?.creator);
    return isAdministrator(global.gvars) || (!!creator && creator === userId.value);
  });

  function sendMembership(change: req.MembershipChange): void {
    void req.getJson(req.membershipUrl(change)).catch((e) => console.error('[InternalChat] membership change failed:', e));
  }

  function setIga(uid: string, topic: string, on: boolean): void {
    const entry = global.groups[uid];
    if (!entry) return;
    const list = ids(entry.iga).filter((x) => x !== topic);
    global.groups = { ...global.groups, [uid]: { ...entry, iga: on ? [...list, topic] : list } };
  }

  /** Adds or removes one member of the open topic; false when it must be asked first (leaving, the only member). */
  function toggleChatGrUser(uid: string): 'done' | 'leave' | 'delete' {
    const row = selectedRow.value;
    if (!row || !isChannel(row, groupsRaw())) return 'done';
    const gr = ids(row.gr);
    if (uid === userId.value && gr.includes(uid)) return isSoleMemberOfTopic(row) ? 'delete' : 'leave';
    const next = gr.includes(uid) ? gr.filter((x) => x !== uid) : [...gr, uid];
    row.gr = next;
    setIga(uid, rowId(row), next.includes(uid));
    sendMembership({ topic: rowId(row), members: next, name: text(row.n) });
    version.value++;
    return 'done';
  }

  function leaveCurrentChannel(): void {
    const row = selectedRow.value;
    if (!row) return;
    const id = rowId(row);
    const rest = ids(row.gr).filter((x) => x !== userId.value);
    rememberRemoved(id, text(row.n), row);
    sendMembership({ topic: id, members: rest, name: text(row.n) });
    invalidateChannelSession(id, 'self', text(row.n));
  }

  async function createNewGroupTopic(d: TopicDraft): Promise<boolean> {
    const name = d.name.trim();
    if (!name || name.length > 100 || d.desc.length > 150) return false;
    let answer: unknown;
    try {
      answer = await req.getJson(req.createTopicUrl(name, d.desc.trim(), d.private));
    } catch {
      Notify.create({ type: 'negative', position: 'top', message: w('Network error while creating topic') });
      return false;
    }
    const a = (answer ?? {}) as { id?: unknown; i?: unknown };
    const id = text(a.id);
    if (!req.isOkAnswer(answer) || !id) {
      Notify.create({ type: 'negative', position: 'top', message: req.answerErr(answer) || w('Failed to create topic') });
      return false;
    }
    const members = [...new Set([userId.value, ...d.invitees])];
    sendMembership({ topic: id, members, name, desc: d.desc.trim(), private: d.private });
    global.gvars = { ...global.gvars, IGA: [...ids(global.gvars.IGA).filter((x) => x !== id), id] };
    global.groups = { ...global.groups, [id]: { id, t: 'i', n: name, i: a.i, gr: members, desc: d.desc.trim(), private: d.private, creator: userId.value, topic: true } };
    for (const uid of members) setIga(uid, id, true);
    void global.fetchGroups();
    forgetRemoved(id);
    rows.value = [{ id, c: 'it', t: 'i', g: id, gr: members, n: name, desc: d.desc.trim(), private: d.private, creator: userId.value, ur: 0, d: nowSec(), b: '', isTemp: true } as InternalRow, ...rawRows().filter((r) => rowId(r) !== id)];
    await selectChat(id);
    Notify.create({ type: 'positive', position: 'top', message: w('Group Topic created successfully') });
    if (d.initial.trim()) sendText(id, d.initial.trim());
    return true;
  }

  async function saveEditTopic(name: string, desc: string): Promise<boolean> {
    const row = selectedRow.value;
    if (!row) return false;
    const id = rowId(row);
    const n = name.trim();
    if (!n || n.length > 100 || desc.length > 150) return false;
    let answer: unknown;
    try {
      answer = await req.getJson(req.editTopicUrl(id, n, desc.trim()));
    } catch {
      Notify.create({ type: 'negative', position: 'top', message: w('Network error while updating topic') });
      return false;
    }
    if (!req.isOkAnswer(answer)) {
      Notify.create({ type: 'negative', position: 'top', message: req.answerErr(answer) || w('Failed to update topic') });
      return false;
    }
    sendMembership({ topic: id, name: n, desc: desc.trim() });
    for (const r of rows.value) if (rowId(r) === id) Object.assign(r, { n, desc: desc.trim() });
    if (global.groups[id]) global.groups = { ...global.groups, [id]: { ...global.groups[id], n, desc: desc.trim() } };
    version.value++;
    Notify.create({ type: 'positive', position: 'top', message: w('Group Topic updated successfully') });
    return true;
  }

  /** Deletes a topic for everyone; `soleMember` picks the texts of the only member leaving. */
  async function deleteTopicSubmit(row: InternalRow | undefined = selectedRow.value, soleMember = false): Promise<boolean> {
    if (!row) return false;
    const id = rowId(row);
    const name = text(row.n);
    let answer: unknown;
    try {
      answer = await req.getJson(req.deleteTopicUrl(id, name));
    } catch {
      Notify.create({ type: 'negative', position: 'top', message: w(soleMember ? 'Network error while deleting topic' : 'Network error while deleting topic') });
      return false;
    }
    if (!req.isOkAnswer(answer)) {
      Notify.create({ type: 'negative', position: 'top', message: req.answerErr(answer) || w('Failed to delete topic') });
      return false;
    }
    invalidateChannelSession(id, 'silent', name);
    forgetRemoved(id);
    void global.fetchGroups();
    Notify.create({ type: 'positive', position: 'top', message: w(soleMember ? 'Topic and all messages have been deleted.' : 'Group Topic deleted successfully') });
    return true;
  }

  async function submitRejoinRequest(topic: RemovedTopic): Promise<boolean> {
    const body = `${ownName(global.gvars, global.groups, userId.value)} has requested to re-join this topic.`;
    ws.sendWS({ i: newTempId(), c: topic.id, oc: 'it', t: topic.id, s: userId.value, f: userId.value, b: body });
    try {
      const a = await req.getJson(req.rejoinUrl(topic.id, body));
      if (a && typeof a === 'object' && (a as { ok?: unknown }).ok === false) throw new Error(req.answerErr(a));
    } catch {
      Notify.create({ type: 'negative', position: 'top', message: w('Failed to send rejoin request') });
      return false;
    }
    Notify.create({ type: 'positive', position: 'top', message: `${w('Request to rejoin')} #${topic.n} ${w('sent to group members.')}` });
    return true;
  }

  // ---- views --------------------------------------------------------------------------------------------------

  const shownMessages = computed(() => {
    void version.value;
    const map = messages[selectedId.value] ?? {};
    return Object.values(map).sort((a, b) => seconds(a.d) - seconds(b.d));
  });

  const matches = (name: string) => !searchTerm.value || name.toLowerCase().includes(searchTerm.value.toLowerCase());
  const shownTeammates = computed(() => teammates.value.filter((u) => matches(u.n)));
  const shownTopics = computed(() => topics.value.filter((t) => matches(text(t.n))));

  function dispose(): void {
    clearInterval(presenceTimer);
    for (const t of typingTimers.values()) clearTimeout(t);
    typing.stop();
    window.removeEventListener('focus', onFocus);
    window.removeEventListener('blur', onBlur);
    document.removeEventListener('visibilitychange', onVisibility);
    global.chatInView = '';
  }
  onBeforeUnmount(dispose);

  return {
    rows,
    messages,
    topics,
    teammates,
    teamUsers,
    removedTopics,
    selectedId,
    selectedRow,
    isTopicSelected,
    peerId,
    draft,
    searchTerm,
    shownMessages,
    shownTeammates,
    shownTopics,
    moreAllowed,
    scrollSignal,
    userId,
    internalTotal,
    version,
    start,
    moreChats,
    selectChat,
    selectInternalUser,
    selectInternalChannel,
    clearSelection,
    markChatRead,
    send,
    retry,
    discard,
    onDraftInput,
    stopTyping: () => typing.stop(),
    typersOf,
    presenceOf,
    unreadOf,
    invalidateChannelSession,
    isUserInChatGr,
    toggleChatGrUser,
    isSoleMemberOfTopic,
    canDeleteCurrentTopic,
    leaveCurrentChannel,
    createNewGroupTopic,
    saveEditTopic,
    deleteTopicSubmit,
    submitRejoinRequest,
    putMessage,
    sendMediaMessage,
    context,
  };
}

export type InternalChat = ReturnType<typeof useInternalChat>;
