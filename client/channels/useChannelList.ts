// The channel list's state and its platform calls: reading the list, single
// field writes, deletes, avatar sync, RCS status checks, and the timers that
// keep the provisioning countdown and the review state current.

import { computed, ref, shallowRef } from 'vue';
import { readAnswer, type PlatformAnswer } from '../core/api/answer';
import {
  applyPending,
  deleteAddress,
  deriveChannelFields,
  isMaskedToken,
  needsStatusColumn,
  rcsInReview,
  readOutcome,
  updateAddress,
  updateLogLine,
  applyRcsStatus,
  type ChannelRow,
} from './channelRecords';

export type NoticeType = 'positive' | 'negative' | 'warning' | 'info';

/** What the list needs from its surroundings; tests give fakes. */
export interface ChannelListEnv {
  fetch: typeof fetch;
  /** Unix milliseconds. */
  now: () => number;
  /** A short notice; `text` is translated, `raw` (platform text, names) is shown as it is after it. */
  notify: (type: NoticeType, text: string, raw: string, timeout: number) => void;
  /** A one-button dialog. */
  alert: (message: string, title?: string) => void;
  /** Sends the browser to a client path (sign-in). */
  navigate: (path: string) => void;
  gvars: () => Record<string, unknown>;
  log: (line: string) => void;
}

const str = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
const rowId = (r: ChannelRow) => str(r.id) || str(r._id);
const errText = (a: PlatformAnswer | null) => str(a?.err) || str(a?.error) || str(a?.msg);

export const RCS_CHECK_EVERY = 45;
export const SITES_EVERY_MS = 120_000;

export function useChannelList(env: ChannelListEnv) {
  const list = ref<ChannelRow[]>([]);
  const inboxes = shallowRef<unknown[]>([]);
  const cha = shallowRef<unknown[] | null>(null);
  const loading = ref(false);
  const loaded = ref(false);
  const tick = ref(Math.floor(env.now() / 1000));
  const duSites = shallowRef<Record<string, string>>({});
  const syncingAvatar = ref<string>('');

  const nowSec = () => Math.floor(env.now() / 1000);
  const showStatus = computed(() => {
    void tick.value;
    return needsStatusColumn(list.value);
  });

  async function getAnswer(path: string): Promise<PlatformAnswer | null> {
    const res = await env.fetch(path, { headers: { Accept: 'application/json' } });
    return readAnswer(res);
  }

  let readSeq = 0;
  /** Reads the list; the newest read wins when reads overlap. Returns false when the user was sent to sign in. */
  async function readChans(): Promise<boolean> {
    const seq = ++readSeq;
    loading.value = true;
    let answer: PlatformAnswer | null = null;
    try {
      answer = await getAnswer('/proc2/chan?a=r');
    } catch {
      answer = null;
    }
    if (seq !== readSeq) return true;
    const outcome = readOutcome(answer, !!env.gvars().DU_USER);
    loading.value = false;
    if (outcome.kind === 'signin') {
      env.navigate(outcome.to);
      return false;
    }
    inboxes.value = outcome.inboxes;
    list.value = deriveChannelFields(outcome.channels, nowSec());
    if (outcome.cha) cha.value = outcome.cha;
    loaded.value = true;
    return true;
  }

  const find = (id: string) => list.value.find((r) => rowId(r) === id);

  /** Writes one field of a record; refused writes re-read the list so the screen shows the platform's state. */
  async function chanUpdate(row: ChannelRow, key: string, value: string): Promise<void> {
    if (key === 't' && isMaskedToken(value)) return;
    env.log(updateLogLine(key, value));
    let answer: PlatformAnswer | null;
    try {
      answer = await getAnswer(updateAddress(row, key, value));
    } catch {
      if (key === 'username') env.notify('negative', 'Error updating username. Please check your connection or details.', '', 6000);
      if (key === 'g') await readChans();
      return;
    }
    if (!answer || answer.ok === false) {
      // Only a username goes to Meta for review; other refused fields get a plain prefix.
      const prefix = key === 't' ? 'Token update failed: ' : key === 'username' ? 'Meta rejected username: ' : 'Update failed: ';
      env.notify('negative', prefix, errText(answer) || 'Unknown error', 6000);
      await readChans();
      return;
    }
    if (key === 't') {
      if (typeof answer.masked_t === 'string') row.t = answer.masked_t;
      if (answer.status !== 'unchanged') env.notify('positive', value.trim() ? 'Meta Access Token updated' : 'Meta Access Token cleared', '', 3000);
    } else if (key === 'username' && value) {
      const status = str(answer.status);
      env.notify('positive', 'Meta accepted WhatsApp username: ', value + (status ? ` (${status})` : ''), 4000);
      await readChans();
    } else if (key === 'g') {
      await readChans();
    }
  }

  /** Deletes a channel; the row goes from the list at once on success, a refusal is shown and changes nothing. */
  async function delItem(id: string): Promise<void> {
    const row = find(id);
    if (!row) return;
    let answer: PlatformAnswer | null;
    try {
      answer = await getAnswer(deleteAddress(row));
    } catch {
      env.alert('Network error', 'Delete Error');
      return;
    }
    if (answer?.ok) {
      list.value = list.value.filter((r) => rowId(r) !== id);
      return;
    }
    env.alert(errText(answer) || 'Unknown error', 'Delete Error');
  }

  /** Asks the platform for an RCS channel's review state. Silent checks notify only when it becomes Active. */
  async function syncRcsChannelStatus(row: ChannelRow, silent = false): Promise<void> {
    if (row._checkingStatus) return;
    row._checkingStatus = true;
    const target = str(row.id) || str(row.oc);
    let answer: PlatformAnswer | null;
    try {
      answer = await getAnswer(`/proc/chan?a=sync_rcs_status&id=${encodeURIComponent(target)}`);
    } catch {
      row._checkingStatus = false;
      return;
    }
    row._checkingStatus = false;
    if (!answer?.ok) {
      if (!silent) env.notify('negative', 'Unable to check RCS status: ', errText(answer) || 'Unknown error', 4000);
      return;
    }
    const before = str(row.st);
    if (answer.st !== undefined) row.st = answer.st;
    const cfg = row.rcs_config && typeof row.rcs_config === 'object' ? (row.rcs_config as Record<string, unknown>) : {};
    row.rcs_config = { ...cfg, brand_status: answer.brand_status, agent_status: answer.agent_status };
    // The row's own state changed: derive the list again so SMS rows of the same number follow.
    list.value = deriveChannelFields(list.value, nowSec());
    applyRcsStatus(row);
    const name = str(row.n) || str(row.oc);
    if (str(answer.st) === 'Active' && before !== 'Active') {
      env.notify('positive', 'RCS Brand "{name}" has been approved by carriers and is now Active!', name, 6000);
    } else if (!silent) {
      env.notify('info', 'RCS Brand status: ', str(answer.brand_status) || str(answer.st), 3000);
    }
  }

  /** Sets the channel's avatar to the organisation logo. */
  async function syncChannelAvatarWithOrg(row: ChannelRow): Promise<void> {
    const id = rowId(row);
    syncingAvatar.value = id;
    try {
      const answer = await getAnswer(`/proc/chan?a=syncavatar&id=${encodeURIComponent(id)}`);
      if (answer?.ok) {
        row.avatar_applied = true;
        row.avatar_url = str(answer.avatar_url) || str(env.gvars().ORGLOGO);
        env.notify('positive', 'Channel avatar synced with organization logo!', '', 3000);
        await readChans();
      } else {
        env.notify('negative', errText(answer) ? '' : 'Failed to sync channel avatar.', errText(answer), 4000);
      }
    } catch {
      env.notify('negative', 'Error syncing channel avatar.', '', 4000);
    } finally {
      syncingAvatar.value = '';
    }
  }

  /** The web-builder sites the organisation's widgets can be installed on. */
  async function readSites(): Promise<void> {
    if (!env.gvars().DU_USER) return;
    try {
      const answer = await getAnswer('/getvars?dusites');
      if (answer && Number(answer.ok) === 1 && answer.data && typeof answer.data === 'object') {
        duSites.value = answer.data as Record<string, string>;
      }
    } catch {
      /* the site list is a convenience; without it the studio offers none */
    }
  }

  /** One second of the page: the countdown, and on every 45th second a quiet look at channels in review. */
  function onTick(): void {
    const now = nowSec();
    tick.value = now;
    for (const r of list.value) applyPending(r, now);
    if (now % RCS_CHECK_EVERY === 0) {
      for (const r of list.value) if (rcsInReview(r)) void syncRcsChannelStatus(r, true);
    }
  }

  let ticker: ReturnType<typeof setInterval> | null = null;
  let sites: ReturnType<typeof setInterval> | null = null;
  function startTimers(): void {
    stopTimers();
    ticker = setInterval(onTick, 1000);
    void readSites();
    sites = setInterval(() => void readSites(), SITES_EVERY_MS);
  }
  function stopTimers(): void {
    if (ticker) clearInterval(ticker);
    if (sites) clearInterval(sites);
    ticker = sites = null;
  }

  return {
    list,
    inboxes,
    cha,
    loading,
    loaded,
    tick,
    duSites,
    syncingAvatar,
    showStatus,
    readChans,
    chanUpdate,
    delItem,
    syncRcsChannelStatus,
    syncChannelAvatarWithOrg,
    readSites,
    onTick,
    startTimers,
    stopTimers,
  };
}

export type ChannelList = ReturnType<typeof useChannelList>;
