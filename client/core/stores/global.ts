// The session every page shares: the global variables record and what is
// loaded with it, connection marks, background themes and the shared helpers.

import { defineStore } from 'pinia';
import { ref } from 'vue';
import { Platform } from 'quasar';
import { readAnswer } from '../api/answer';
import { storedToken } from '../api/config';
import { resolveApiUrl } from '../api/resolve';
import { useAuthStore } from './auth';
import { channelIconCatalogue, getChannelIcon, getChannelName, isEmailChannel, isGmailChannel, isMetaChannel, resolveOurHandle } from './channels';
import type { ChannelRecord, HandleConversation } from './channels';
import * as avatars from './avatars';
import * as format from './format';
import { goToSignIn } from './navigation';
import { isNonEmptyObject, orgId, orgLogo, userEmail, userId, type Background, type Gvars } from './gvars';
import { applyRecordLanguage, setLanguage, w } from '../i18n';
import { startInactivityTracker as startTracker } from './inactivity';
import { setSessionClearer, signOutByServer, signOutForInactivity } from './signout';
import { useAlertCounters } from '../alerts';
import { useRealtime } from '../socket/realtime';
import { setFrameSender } from '../socket/wsstore';

export const ACTIVE_ORG_KEY = 'quillmere_active_uos';
export const SMART_REPLIES_KEY = 'quillmere_auto_smart_replies';

/** An internal-chat group or user entry of the groups map. */
export interface GroupEntry {
  [field: string]: unknown;
}

/** Work started without waiting after each successful record load (unread counts, CRM data, …). */
export type RecordLoadedTask = (record: Gvars) => unknown;
const recordLoadedTasks = new Set<RecordLoadedTask>();

/** Registers work to run after every record load; returns its removal. */
export function onRecordLoaded(task: RecordLoadedTask): () => void {
  recordLoadedTasks.add(task);
  return () => recordLoadedTasks.delete(task);
}

function readLocal(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeLocal(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    /* storage full or disabled: the value lives in memory only */
  }
}

const json = { Accept: 'application/json' };

/** GET an answer as parsed JSON (a list is allowed); null when it is not JSON. Network failures throw. */
async function getJson(path: string, init: RequestInit = {}): Promise<unknown> {
  const res = await fetch(path, { ...init, headers: { ...json, ...(init.headers as Record<string, string>) } });
  try {
    return JSON.parse(await res.text()) as unknown;
  } catch {
    return null;
  }
}

export const useGlobalStore = defineStore('global', () => {
  const gvars = ref<Gvars>({});
  const gLoaded = ref(false);
  // A host name with a port or an IP address is a development set-up.
  const isdev = ref(/\d$/.test(globalThis.location?.host ?? ''));
  const IS = ref<Record<string, unknown>>({ ...Platform.is });
  const instance = ref('');
  const wideScreen = ref(false);
  const groups = ref<Record<string, GroupEntry>>({});
  const GET_TAGS = ref<unknown[]>([]);
  const channels = ref<ChannelRecord[]>([]);
  const GET_CHANICON = ref(channelIconCatalogue());
  const themeI = ref(0);
  const themeDarkItems = ref(false);
  const themeItemsColor = ref('#fefefe');
  const checkedUrls = ref<Record<string, boolean>>({});
  const counter = ref(0);
  const smartRepliesEnabled = ref(readLocal(SMART_REPLIES_KEY) !== 'false');
  /** Switches the automatic smart replies and remembers the choice. */
  function toggleSmartReplies(on = !smartRepliesEnabled.value): void {
    smartRepliesEnabled.value = on;
    writeLocal(SMART_REPLIES_KEY, on ? 'true' : 'false');
  }
  const dS = ref('');
  const chatInView = ref('');
  const crmStages = ref<unknown[]>([]);

  const devLog = (...args: unknown[]) => {
    if (isdev.value) console.log(...args);
  };

  // Unread counters, title and badges; the socket counts new messages into them.
  const alerts = useAlertCounters({
    user: () => ({ id: userId(gvars.value) ?? '', email: userEmail(gvars.value) ?? '' }),
    isDev: () => isdev.value,
    translate: w,
  });

  // Connection marks, presence and connection statistics of the realtime socket.
  const realtime = useRealtime({ gvars, gLoaded, instance, groups, counters: alerts, fetchGvars, setBG, signOut: signOutByServer });
  const { connected, sendWS } = realtime;

  // ---- the record ---------------------------------------------------------

  let inflight: Promise<void> | null = null;

  /** Loads the record; without an explicit token a load already running is shared. */
  function fetchGvars(token?: string): Promise<void> {
    if (!token && inflight) return inflight;
    const p = loadRecord(token).finally(() => {
      if (inflight === p) inflight = null;
    });
    if (!token) inflight = p;
    return p;
  }

  async function loadRecord(token?: string): Promise<void> {
    const tok = token || storedToken();
    const headers: Record<string, string> = { ...json };
    if (tok) {
      headers['x-session-token'] = tok;
      headers.Authorization = 'Bearer ' + tok;
    }
    let answer: unknown;
    try {
      const res = await fetch('/proc2/getvars?i=' + format.randomStringSimple(5), { headers });
      answer = await readAnswer(res);
    } catch (e) {
      devLog('Gvars request failed:', e);
      goToSignIn();
      return;
    }
    if (answer === null) {
      // Unreadable answer (HTML error page, empty or malformed JSON).
      goToSignIn();
      return;
    }
    if (!isNonEmptyObject(answer)) {
      console.log('Gvars API Error: no data returned');
      return;
    }
    const rec = answer as Gvars;
    const auth = useAuthStore();
    gvars.value = rec;
    gLoaded.value = true;
    if (rec.ok === false) {
      // Kept (with ok false) so that the route guard keeps the user out.
      auth.setGvars(rec);
      goToSignIn();
      return;
    }
    if (rec.VC !== undefined && rec.VC !== null) {
      window.dispatchEvent(new CustomEvent('quillmere:vc', { detail: rec.VC }));
    }
    auth.setGvars(rec);
    GET_TAGS.value = Array.isArray(rec.GET_TAGS) ? rec.GET_TAGS : Array.isArray(rec.tags) ? rec.tags : [];
    crmStages.value = Array.isArray(rec.crmStages) ? rec.crmStages : Array.isArray(rec.crm_stages) ? rec.crm_stages : [];

    const org = rec.UOS || rec.OS;
    if (org) writeLocal(ACTIVE_ORG_KEY, String(org));
    if (rec.S) writeLocal('s_token', rec.S);

    try {
      applyRecordLanguage(gvars.value, setUserLanguage);
    } catch (e) {
      devLog('language sync failed:', e);
    }

    // Background loads: each settles on its own; one failing never stops the others.
    const tasks: (() => unknown)[] = [
      fetchGroups,
      readTags,
      fetchChannels,
      alerts.fetchUnreadCounts,
      ...[...recordLoadedTasks].map((t) => () => t(rec)),
    ];
    void Promise.allSettled(tasks.map((t) => Promise.resolve().then(t)));
  }

  function clearSession(): void {
    gvars.value = {};
    gLoaded.value = false;
    inflight = null;
    realtime.endRealtime();
    useAuthStore().clearAuth();
  }
  // Every sign-out path forgets this session; the sign-out steps know it only through this hook.
  setSessionClearer(clearSession);
  // Pages send frames through the socket store, which reaches the socket through the store.
  setFrameSender((frame) => useGlobalStore().sendWS(frame));

  function setInstance(): void {
    instance.value = format.randomStringSimple(20);
  }

  async function fetchGroups(): Promise<void> {
    try {
      const a = (await getJson('/proc2/chat?a=lg')) as Record<string, unknown> | null;
      if (isNonEmptyObject(a) && a.ok === true && a.d && typeof a.d === 'object') {
        groups.value = a.d as Record<string, GroupEntry>;
      } else {
        console.log('groups API Error: no data returned');
      }
    } catch {
      try {
        const who = (await getJson('/proc2/amiloggedin')) as Record<string, unknown> | null;
        if (who?.ok === true) console.log('!! Global: Error with fetchGroups !!');
        else console.log('groups Error: Not logged in. amiloggedin returned: ' + JSON.stringify(who));
      } catch {
        /* offline: nothing more to learn */
      }
    }
  }

  async function readTags(): Promise<void> {
    let list: unknown[] = [];
    try {
      const a = (await getJson('/proc2/contacts?a=rts&t')) as unknown;
      if (Array.isArray(a)) list = a;
      else if (a && typeof a === 'object' && (a as { ok?: unknown }).ok !== false) {
        const o = a as { tag?: unknown; tags?: unknown };
        list = Array.isArray(o.tag) ? o.tag : Array.isArray(o.tags) ? o.tags : [];
      }
    } catch {
      /* offline: no tags */
    }
    GET_TAGS.value = list;
  }

  async function fetchChannels(): Promise<void> {
    try {
      const a = (await getJson('/proc2/chan?a=r')) as { c?: unknown; ch?: unknown } | null;
      const list = Array.isArray(a?.c) ? a?.c : Array.isArray(a?.ch) ? a?.ch : null;
      if (list) channels.value = list as ChannelRecord[];
    } catch {
      /* keep the previous list */
    }
  }

  function setUserLanguage(lang: string, explicit = false): void {
    gvars.value = { ...gvars.value, UL: lang, ul: lang };
    setLanguage(lang, explicit);
    fetch('/proc2/process?a=pf&k=ul&v=' + encodeURIComponent(lang), { headers: json }).catch((e) =>
      devLog('setUserLanguage failed:', e),
    );
  }

  let stopInactivity: (() => void) | null = null;

  /** Starts the inactivity tracker (once per page life). */
  function startInactivityTracker(): void {
    if (stopInactivity) return;
    stopInactivity = startTracker({
      record: () => gvars.value,
      isConnected: () => connected.value,
      sendActivity: () => sendWS({ a: 'activity', t: '#self#', i: instance.value, f: userId(gvars.value) }),
      signOut: () => void signOutForInactivity(),
    });
  }

  // ---- avatars --------------------------------------------------------------

  const version = () => gvars.value.proUaTime;
  const ownOrg = () => orgId(gvars.value);

  function hasAvatarUrl(url: unknown): boolean {
    const resolved = resolveApiUrl(url);
    if (typeof resolved !== 'string' || resolved === '') return false;
    if (resolved in checkedUrls.value) return checkedUrls.value[resolved];
    checkedUrls.value[resolved] = false;
    const img = new Image();
    const done = (ok: boolean) => {
      checkedUrls.value[resolved] = ok;
      counter.value++;
    };
    img.onload = () => done(true);
    img.onerror = () => done(false);
    img.src = resolved;
    return false;
  }

  function refreshAvatar(): void {
    gvars.value = { ...gvars.value, proUaTime: Date.now() };
  }

  async function fetchContactAvatar(id: string | number): Promise<string | null> {
    try {
      const a = (await getJson('/proc2/uaimage/' + encodeURIComponent(String(id)), { credentials: 'include' })) as { url?: unknown } | null;
      return typeof a?.url === 'string' && a.url ? a.url : null;
    } catch {
      return null;
    }
  }

  // ---- backgrounds -----------------------------------------------------------

  function setBG(scope: 'user' | 'org', type: string, index: number | null | undefined, save = true, customCss = '', mode = 'auto'): void {
    const bg: Background = { t: type, h: index ?? 0, m: mode };
    if (type === 'c' || customCss) bg.c = customCss;
    const next = { ...gvars.value };
    if (scope === 'user') next.BGu = bg;
    else {
      next.BGo = bg;
      delete next.BGu;
    }
    gvars.value = next;
    themeI.value++;
    if (!save) return;
    let q = `/proc2/usersettings?theme=${index ?? 0}&themeType=${encodeURIComponent(type)}&type=${scope}&m=${encodeURIComponent(mode)}`;
    if (type === 'c' || customCss) q += '&c=' + encodeURIComponent(customCss);
    fetch(q, { headers: json })
      .then((r) => {
        if (!r.ok) console.log('Failed to set theme');
      })
      .catch(() => console.log('Failed to set theme'));
  }

  function resetUserBG(): void {
    const next = { ...gvars.value };
    delete next.BGu;
    gvars.value = next;
    themeI.value++;
    fetch('/proc2/usersettings?a=reset_bg', { headers: json })
      .then((r) => {
        if (!r.ok) console.log('Failed to reset user theme');
      })
      .catch(() => console.log('Failed to reset user theme'));
  }

  return {
    gvars,
    gLoaded,
    isdev,
    IS,
    instance,
    wideScreen,
    groups,
    GET_TAGS,
    channels,
    GET_CHANICON,
    themeI,
    themeDarkItems,
    themeItemsColor,
    checkedUrls,
    counter,
    smartRepliesEnabled,
    toggleSmartReplies,
    dS,
    chatInView,
    crmStages,
    ...alerts,
    ...realtime,

    fetchGvars,
    clearSession,
    setInstance,
    fetchGroups,
    readTags,
    fetchChannels,
    setUserLanguage,
    startInactivityTracker,

    isMetaChannel,
    isEmailChannel,
    isGmailChannel,
    getChannelName,
    getChannelIcon,
    resolveOurHandle: (conv: HandleConversation) => resolveOurHandle(conv, channels.value),

    avatarSrc: (contact: { id?: string | number }, org?: string) => avatars.avatarSrc(contact, org ?? ownOrg()),
    uaSrcUser: (user: { id?: string | number; _id?: string | number }, _org?: unknown, v?: string | number) =>
      avatars.uaSrcUser(user, v ?? version()),
    userAvatarUrl: (id?: string | number, size: number | null = 30) =>
      avatars.userAvatarUrl(id ?? userId(gvars.value), size, version()),
    uaSrcSes: (ses: { u?: string | number; os?: string | number }, v?: string | number) => avatars.uaSrcSes(ses, v ?? version()),
    chatAvatarSrc: (conv: { p?: string; x?: string | number }) => avatars.chatAvatarSrc(conv, ownOrg()),
    getPreviewUrl: avatars.getPreviewUrl,
    getRowAvatarSrc: (
      row: avatars.RowAvatarRow,
      kind: avatars.AvatarKind,
      org?: string,
      v?: string | number,
      map?: Record<string, string>,
    ) => avatars.getRowAvatarSrc(row, kind, org ?? ownOrg(), v ?? version(), orgLogo(gvars.value) ?? '', map),
    hasAvatarUrl,
    refreshAvatar,
    fetchContactAvatar,

    setBG,
    resetUserBG,

    getInitials: format.getInitials,
    formatPhone: format.formatPhone,
    capitalize: format.capitalize,
    addCommas: format.addCommas,
    isDstObserved: format.isDstObserved,
    stdTimezoneOffset: format.stdTimezoneOffset,
    randomIntBetween: format.randomIntBetween,
    randomStringSimple: format.randomStringSimple,
    range: format.range,
    debounce: format.debounce,
    qopts: format.qopts,
    url2link: format.url2link,
    fullDate: format.fullDate,
    shortDate: format.shortDate,
  };
});
