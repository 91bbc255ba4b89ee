// The realtime part of the global store: connection marks and operations,
// presence (typing, teammates on a conversation, contacts, user presence) and
// connection statistics. Call `useRealtime` inside the global store's setup
// and return its members from the store.

import { ref, shallowRef, toRaw, type Ref, type ShallowRef } from 'vue';
import { API_BASE_URL, storedToken } from '../api/config';
import { readAnswer } from '../api/answer';
import { SESSION_CHECK_TIMEOUT_MS, withDeadline } from '../api/deadline';
import { w } from '../i18n';
import { goToSignIn } from '../stores/navigation';
import { pick, userEmail, userId, type Background, type Gvars } from '../stores/gvars';
import { socketAddress } from './address';
import { createConnection, RETRY_START_S, type SessionCheck } from './connection';
import {
  colleagueFrame,
  contactCreatedFrame,
  contactsMergedFrame,
  greetingFrame,
  isChannelTypingSupported,
  isPlainObject,
  presenceRequest,
  typingFrame,
  type Frame,
  type Me,
  type Sender,
} from './frames';
import { handleMessage, type FrameContext, type GroupsMap } from './handlers';
import { createConnectionStats } from './stats';
import {
  activeTypingNames,
  clearTypingIn,
  collisionStatus,
  freshParticipants,
  ownEntry,
  putParticipant,
  putTyping,
  typingText,
  TYPER_MAX_AGE_MS,
  VIEWER_MAX_AGE_MS,
  type Collisions,
  type Participant,
  type Role,
  type TypingState,
} from './typing';
import { useWsStore } from './wsstore';

export const TYPING_MS = 5000;
/** A typing entry is removed this long after it ran out. */
const TYPING_GRACE_MS = 100;
/** New-message alerts (badge, sound, title) within this gap are merged into one. */
export const ALERT_GAP_MS = 250;

export interface ContactPresence {
  online: boolean;
  ts: number;
}

/** The unread counters and alerts of the global store the socket drives. */
export interface UnreadCounters {
  unreadChatCount: Ref<number>;
  unreadInternalCount: Ref<number>;
  unreadCount: Ref<number>;
  triggerNewUnreadMessage(count?: number): void;
  fetchUnreadCounts(): Promise<void>;
}

export interface RealtimeEnv {
  gvars: Ref<Gvars>;
  gLoaded: Ref<boolean>;
  instance: Ref<string>;
  groups: Ref<GroupsMap>;
  counters: UnreadCounters;
  fetchGvars(): Promise<void>;
  setBG(scope: 'user' | 'org', type: string, index: number | null | undefined, save?: boolean, customCss?: string, mode?: string): void;
  /** The platform ended the session (a "signout" frame); the session store passes its sign-out path in. */
  signOut(reason?: string | null): unknown;
}

/**
 * Runs `run` at once, then at most once per `gap` while calls keep coming
 * (a trailing run covers the calls in between). A burst of frames thus
 * redraws the badge and restarts the sound a few times, not once per frame.
 */
export function createBurstGate(run: () => void, gap: number) {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let pending = false;
  const tick = () => {
    if (pending) {
      pending = false;
      run();
      timer = setTimeout(tick, gap);
    } else timer = undefined;
  };
  return {
    fire() {
      if (timer !== undefined) {
        pending = true;
        return;
      }
      run();
      timer = setTimeout(tick, gap);
    },
    cancel() {
      clearTimeout(timer);
      timer = undefined;
      pending = false;
    },
  };
}

/** The display name in typing and viewing frames. */
export function senderName(rec: Gvars): string {
  return pick<string>(rec, 'UN', 'NAME', 'nf') ?? 'Colleague';
}

/**
 * Asks the platform whether the session still lives after the socket closed.
 * A check that gets no answer in time counts as unreachable, so a silent
 * network delays the next attempt instead of stopping reconnection.
 */
export async function checkSession(timeoutMs = SESSION_CHECK_TIMEOUT_MS): Promise<SessionCheck> {
  try {
    return await withDeadline(timeoutMs, async (signal) => {
      // Only the platform itself can say; a stored answer from the offline cache must not.
      const res = await fetch('/proc2/amiloggedin', { headers: { Accept: 'application/json' }, cache: 'no-store', signal });
      // A gateway error page or a server failure says nothing about the session.
      if (res.status >= 500) return 'unreachable';
      const answer = await readAnswer(res);
      if (answer === null) return 'unreachable';
      return answer.ok === true ? 'live' : 'gone';
    });
  } catch {
    return 'unreachable';
  }
}

interface WsWindow {
  __QUILLMERE_WS__?: WebSocket | null;
}

export function useRealtime(env: RealtimeEnv) {
  const { gvars, gLoaded, instance, groups, counters } = env;

  const connected = ref(false);
  const wsConnecting = ref(false);
  const wsOffline = ref(false);
  const retryDelay = ref(RETRY_START_S);
  const socket = shallowRef<WebSocket | null>(null);
  const presenceMap = ref<Record<string, string>>({});
  const typingState = ref<TypingState>({});
  const threadCollisions = ref<Collisions>({});
  const contactPresence = ref<Record<string, ContactPresence>>({});
  const connectionStats = ref<Record<string, unknown> | null>(null);
  const lastStatsTs = ref(0);
  const updatingStats = ref(false);

  /** The socket connects only for a loaded record that is a live session. */
  const sessionLoaded = () => gLoaded.value && gvars.value.ok !== false;

  let meCache: { rec: Gvars; me: Me } | null = null;
  function me(): Me {
    const rec = gvars.value;
    if (meCache?.rec !== rec) meCache = { rec, me: { id: userId(rec) ?? '', email: userEmail(rec) ?? '' } };
    return meCache.me;
  }

  const sender = (): Sender => ({ uid: me().id, instance: instance.value, name: senderName(gvars.value) });

  // The socket store's `msg` reference itself: frames can arrive by the
  // thousand, and setting the reference directly skips the store's proxy.
  let msgRef: ShallowRef<Frame> | null = null;
  function publish(frame: Frame): void {
    msgRef ??= toRaw(useWsStore()).msg as unknown as ShallowRef<Frame>;
    msgRef.value = frame;
  }

  // ---- unread alerts --------------------------------------------------------

  const alert = createBurstGate(() => counters.triggerNewUnreadMessage(counters.unreadCount.value), ALERT_GAP_MS);

  // A page that keeps the customer count itself (the conversation list) also
  // sounds and flashes for each customer message it counts; while one is
  // shown the socket leaves customer messages to it, so one message makes
  // one alert.
  let customerAlertOwners = 0;

  /** Hands the counting and alerting of customer messages to the caller until the returned release is called. */
  function claimCustomerAlerts(): () => void {
    customerAlertOwners++;
    let released = false;
    return () => {
      if (released) return;
      released = true;
      customerAlertOwners--;
    };
  }

  function countNewMessage(internal: boolean): void {
    if (!internal && customerAlertOwners > 0) return;
    if (internal) counters.unreadInternalCount.value += 1;
    else counters.unreadChatCount.value += 1;
    counters.unreadCount.value = counters.unreadChatCount.value + counters.unreadInternalCount.value;
    alert.fire();
  }

  // ---- typing ---------------------------------------------------------------

  const typingTimers = new Map<string, ReturnType<typeof setTimeout>>();
  const timerKey = (conv: string, uid: string) => conv + '\u0000' + uid;

  function dropTypingTimer(conv: string, uid: string): void {
    const key = timerKey(conv, uid);
    clearTimeout(typingTimers.get(key));
    typingTimers.delete(key);
  }

  function setTyping(conv: string, uid: string, name?: string, typing = true, duration = TYPING_MS): void {
    if (!conv || !uid) return;
    dropTypingTimer(conv, uid);
    if (!typing) {
      typingState.value = putTyping(typingState.value, conv, uid, null);
      return;
    }
    typingState.value = putTyping(typingState.value, conv, uid, { name: name || 'Someone', until: Date.now() + duration });
    const key = timerKey(conv, uid);
    typingTimers.set(
      key,
      setTimeout(() => {
        typingTimers.delete(key);
        const entry = ownEntry(ownEntry(typingState.value, conv) ?? {}, uid);
        if (entry && entry.until <= Date.now()) typingState.value = putTyping(typingState.value, conv, uid, null);
      }, duration + TYPING_GRACE_MS),
    );
  }

  function clearTyping(conv: string, uid?: string): void {
    if (!conv) return;
    if (uid !== undefined) dropTypingTimer(conv, uid);
    else for (const key of [...typingTimers.keys()]) if (key.startsWith(conv + '\u0000')) dropTypingTimer(conv, key.slice(conv.length + 1));
    typingState.value = clearTypingIn(typingState.value, conv, uid);
  }

  const getTypingUsers = (conv: string) => activeTypingNames(typingState.value, conv, Date.now());

  function getTypingText(conv: string): string {
    const names = [...getTypingUsers(conv), ...getThreadTypers(conv).map((p) => p.name)];
    return typingText(names, {
      isTyping: w('is typing...'),
      and: w('and'),
      areTyping: w('are typing...'),
      several: w('Several people are typing...'),
    });
  }

  const getTypingSnippet = (conv: string) => (getTypingText(conv) ? w('typing...') : '');

  function broadcastTyping(conv: string, channel?: string, typing = true): void {
    if (!conv || !isChannelTypingSupported(channel)) return;
    sendWS(typingFrame(sender(), conv, typeof channel === 'string' ? channel : '', typing));
  }

  // ---- teammates on a conversation -----------------------------------------

  /**
   * Entries are filtered by age when read and have no expiry of their own; a
   * view that computed its list from them would keep showing someone who
   * left without a word, so the map is replaced (same content) once the entry
   * is old enough to drop out, and views read it again.
   */
  function refreshWhenStale(conv: string, role: Role, uid: string, ts: number, maxAge: number): void {
    setTimeout(() => {
      if (ownEntry(threadCollisions.value, conv)?.[role][uid]?.ts === ts) threadCollisions.value = { ...threadCollisions.value };
    }, maxAge + TYPING_GRACE_MS);
  }

  function recordParticipant(role: Role, conv: string, uid: string, name: string, avatar: string, on: boolean): void {
    if (!conv || !uid) return;
    if (!on) {
      threadCollisions.value = putParticipant(threadCollisions.value, conv, role, uid, null);
      return;
    }
    const entry: Participant = { uid, name: name || 'Colleague', avatar: avatar || '', ts: Date.now() };
    threadCollisions.value = putParticipant(threadCollisions.value, conv, role, uid, entry);
    refreshWhenStale(conv, role, uid, entry.ts, role === 'typers' ? TYPER_MAX_AGE_MS : VIEWER_MAX_AGE_MS);
  }

  function recordThreadViewer(conv: string, uid: string, name = '', avatar = '', on = true): void {
    recordParticipant('viewers', conv, uid, name, avatar, on);
  }

  function recordThreadTyper(conv: string, uid: string, name = '', avatar = '', on = true): void {
    recordParticipant('typers', conv, uid, name, avatar, on);
    // The user's own other windows report typing too; nobody is told that they type themselves.
    if (uid === me().id) return;
    if (on) setTyping(conv, uid, name || 'Colleague', true, TYPING_MS);
    else clearTyping(conv, uid);
  }

  const getThreadViewers = (conv: string) =>
    freshParticipants(threadCollisions.value, conv, 'viewers', me().id, VIEWER_MAX_AGE_MS, Date.now());
  const getThreadTypers = (conv: string) =>
    freshParticipants(threadCollisions.value, conv, 'typers', me().id, TYPER_MAX_AGE_MS, Date.now());

  function getCollisionStatus(conv: string) {
    if (!conv) return collisionStatus([], []);
    return collisionStatus(getThreadTypers(conv), getThreadViewers(conv));
  }

  function broadcastViewing(conv: string, on = true): void {
    if (conv) sendWS(colleagueFrame(sender(), 'chat:viewing', conv, on, Date.now()));
  }

  function broadcastColleagueTyping(conv: string, on = true): void {
    if (conv) sendWS(colleagueFrame(sender(), 'chat:typing', conv, on, Date.now()));
  }

  // ---- contacts and users -----------------------------------------------------

  function recordContactPresence(id: string, online = true): void {
    if (!id) return;
    contactPresence.value = { ...contactPresence.value, [id]: { online, ts: Date.now() } };
  }

  const isContactOnline = (id: string) => ownEntry(contactPresence.value, String(id))?.online === true;

  function broadcastContactsMerged(primaryId = '', secondaryId = ''): void {
    sendWS(contactsMergedFrame(sender(), primaryId, secondaryId));
  }

  function broadcastContactCreated(contact: Record<string, unknown>): void {
    if (!isPlainObject(contact)) return;
    const org = pick<string>(gvars.value, 'OS', 'UOS') ?? '';
    sendWS(contactCreatedFrame(sender(), String(org), contact));
  }

  // ---- the connection -----------------------------------------------------------

  const connection = createConnection({
    marks: { connected, wsConnecting, wsOffline, retryDelay },
    loaded: sessionLoaded,
    address: () => socketAddress(gvars.value, instance.value, gvars.value.S || storedToken(), API_BASE_URL),
    openingFrames: () => [greetingFrame(me().id, instance.value), presenceRequest([])],
    onFrame: (data) => handleMessage(data, frameContext),
    checkSession,
    sessionGone: goToSignIn,
    publish(ws) {
      socket.value = ws;
      (window as WsWindow).__QUILLMERE_WS__ = ws;
    },
  });

  /**
   * Sends one frame with this window's instance (`in`) and the sender (`s`)
   * when missing; dropped while closed. True when the frame went out, so a
   * caller with another way to reach the platform can take it.
   */
  function sendWS(frame: Frame): boolean {
    if (!isPlainObject(frame) || !connection.isOpen()) return false;
    const out: Frame = { ...frame };
    if (out.in === undefined) out.in = instance.value;
    if (out.s === undefined) out.s = me().id;
    let text: string;
    try {
      text = JSON.stringify(out);
    } catch (e) {
      console.error('[Socket] frame not sent, it cannot be written as JSON:', e);
      return false;
    }
    return connection.send(text);
  }

  /** Asks for the presence of the given users (sent as given; nothing for an empty list or a closed socket). */
  function requestPresence(uids: string[]): void {
    if (!Array.isArray(uids) || uids.length === 0 || !connection.isOpen()) return;
    connection.send(JSON.stringify({ a: 'presence', uids }));
  }

  /** Connects when the session is loaded and no socket is open or opening. */
  function connectIfNeeded(): void {
    if (!connected.value && !wsConnecting.value) connection.CONNECT();
  }

  function reapplyBackground(): void {
    const rec = gvars.value;
    const bg: Background | undefined = isPlainObject(rec.BGu) ? rec.BGu : isPlainObject(rec.BGo) ? rec.BGo : undefined;
    if (!bg) return;
    env.setBG(bg === rec.BGu ? 'user' : 'org', bg.t, bg.h, false, bg.c ?? '', bg.m ?? 'auto');
  }

  const frameContext: FrameContext = {
    publish,
    me,
    record: () => gvars.value,
    setRecord: (rec) => {
      gvars.value = rec;
    },
    groups: () => groups.value,
    setGroups: (g) => {
      groups.value = g;
    },
    countNewMessage,
    refreshUnreadCounts: () => void counters.fetchUnreadCounts().catch(() => undefined),
    recordThreadViewer,
    recordThreadTyper,
    recordContactPresence,
    mergePresence: (p) => {
      presenceMap.value = { ...presenceMap.value, ...p };
    },
    emit: (name, detail) => window.dispatchEvent(new CustomEvent(name, { detail })),
    reloadRecord: async () => {
      await env.fetchGvars();
      reapplyBackground();
    },
    reloadPage: () => window.location.reload(),
    signOut: (reason) => void env.signOut(reason),
  };

  const stats = createConnectionStats({ connectionStats, lastStatsTs, updatingStats }, () => gvars.value);

  /** Session end: the socket closes for good and presence is forgotten. */
  function endRealtime(): void {
    connection.end();
    alert.cancel();
    for (const t of typingTimers.values()) clearTimeout(t);
    typingTimers.clear();
    presenceMap.value = {};
    typingState.value = {};
    threadCollisions.value = {};
    contactPresence.value = {};
  }

  return {
    connected,
    wsConnecting,
    wsOffline,
    retryDelay,
    socket,
    presenceMap,
    typingState,
    threadCollisions,
    contactPresence,
    connectionStats,
    lastStatsTs,
    updatingStats,

    CONNECT: connection.CONNECT,
    retryWs: connection.retryWs,
    markSocketOffline: connection.markOffline,
    connectIfNeeded,
    endRealtime,
    sendWS,
    requestPresence,
    claimCustomerAlerts,
    isChannelTypingSupported,

    setTyping,
    clearTyping,
    getTypingUsers,
    getTypingText,
    getTypingSnippet,
    broadcastTyping,
    recordThreadViewer,
    recordThreadTyper,
    getThreadViewers,
    getThreadTypers,
    getCollisionStatus,
    broadcastViewing,
    broadcastColleagueTyping,
    recordContactPresence,
    isContactOnline,
    broadcastContactsMerged,
    broadcastContactCreated,
    ...stats,
  };
}
