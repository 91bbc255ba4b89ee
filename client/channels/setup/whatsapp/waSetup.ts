// The WhatsApp set-up's platform calls and what the user is told: Meta
// configuration, Embedded Signup and its finish call, the manual connection,
// and username checks, assignment and removal. The environment is passed in
// so tests give fakes; tokens travel only in the platform's own calls.

import { reactive } from 'vue';
import { readAnswer, type PlatformAnswer } from '../../../core/api/answer';
import { formatPhone } from '../../../core/stores/format';
import { updateAddress, type ChannelRow } from '../../channelRecords';
import { LOGIN_OPTIONS, type MetaSdk } from './metaSdk';
import {
  WA_SETTINGS,
  availabilityVerdict,
  cleanUsername,
  finishBody,
  manualAddress,
  manualAutoReply,
  refusedAssignStatus,
  signupSessionFrom,
  usernameProblem,
  type ManualForm,
  type UsernameStatus,
} from './waRules';

export type Kind = 'positive' | 'negative' | 'warning' | 'info';

export interface WaEnv {
  fetch: typeof fetch;
  t: (text: string) => string;
  notify: (kind: Kind, message: string, timeout?: number) => void;
  alert: (title: string, message: string) => void;
  confirm: (title: string, message: string) => Promise<boolean>;
  prompt: (title: string, message: string, value: string) => Promise<string | null>;
  gvars: () => Record<string, unknown>;
  readChans: () => void;
  sdk: (appId: string) => Promise<MetaSdk>;
  listen: (handler: (event: MessageEvent) => void) => void;
  log: (line: string) => void;
}

/** Meta configuration and the captured signup session, shared by the page's dialogs. */
export const waMeta = reactive({
  appId: WA_SETTINGS.defaultAppId as string,
  configId: '',
  session: { phone_number_id: '', waba_id: '' },
  listening: false,
  loading: false,
});

export function resetWaMeta(): void {
  Object.assign(waMeta, { appId: WA_SETTINGS.defaultAppId, configId: '', session: { phone_number_id: '', waba_id: '' }, listening: false, loading: false });
}

const str = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
const errOf = (a: PlatformAnswer | null) => str(a?.err) || str(a?.error) || str(a?.msg);

async function getJson(env: WaEnv, url: string): Promise<PlatformAnswer | null> {
  return readAnswer(await env.fetch(url, { headers: { Accept: 'application/json' } }));
}

/** The organisation for new connections: the global variables record's `UOS`. */
export const orgOf = (env: WaEnv, row?: Record<string, unknown> | null) => str(row?.s) || str(env.gvars().UOS);

export const isOperator = (gvars: Record<string, unknown>) => !!gvars.SU || !!gvars.IS_SUPERUSER;

export async function loadWaConfig(env: WaEnv): Promise<void> {
  try {
    const a = await getJson(env, '/proc/chan?a=waconfig');
    if (a?.ok === true) {
      if (str(a.app_id)) waMeta.appId = str(a.app_id);
      if (str(a.config_id)) waMeta.configId = str(a.config_id);
    }
  } catch {
    /* the configuration is asked for again when the signup starts */
  }
}

/** Asks an operator for the configuration id; true when a new one was saved. */
export async function promptConfigId(env: WaEnv): Promise<boolean> {
  const answer = await env.prompt(
    env.t('Meta WhatsApp Configuration ID'),
    env.t('Enter the Configuration ID (config_id) from Meta App Dashboard > Facebook Login for Business > Configurations:'),
    waMeta.configId,
  );
  const id = (answer ?? '').trim();
  if (!id) return false;
  let a: PlatformAnswer | null = null;
  try {
    a = await getJson(env, '/proc/chan?a=wasaveconfig&config_id=' + encodeURIComponent(id));
  } catch {
    a = null;
  }
  if (a?.ok === true) {
    waMeta.configId = id;
    env.notify('positive', env.t('Meta Configuration ID saved!'));
    return true;
  }
  env.notify('negative', env.t('Failed to save Config ID: ') + (errOf(a) || env.t('Unknown error')));
  return false;
}

/** Listens, once per page, for the ids Meta's pop-up posts. */
export function listenForSignupSession(env: WaEnv): void {
  if (waMeta.listening) return;
  waMeta.listening = true;
  env.listen((event) => {
    const session = signupSessionFrom(event.origin, event.data);
    if (session) waMeta.session = session;
  });
}

export interface SignupTarget {
  inbox: string;
  fr: string;
  row?: Record<string, unknown> | null;
  onDone: () => void;
}

/** "Continue with Facebook for WhatsApp". */
export async function startEmbeddedSignup(env: WaEnv, target: SignupTarget): Promise<void> {
  if (!waMeta.configId) await loadWaConfig(env);
  if (!waMeta.configId) {
    if (isOperator(env.gvars()) && (await promptConfigId(env))) return startEmbeddedSignup(env, target);
    if (!isOperator(env.gvars())) env.notify('warning', env.t('WhatsApp Embedded Signup is not configured yet. Please contact support.'), 5000);
    return;
  }
  waMeta.loading = true;
  listenForSignupSession(env);
  try {
    const sdk = await env.sdk(waMeta.appId);
    sdk.login((response) => {
      waMeta.loading = false;
      const code = str(response?.authResponse?.code);
      if (code) void finishEmbeddedSignup(env, code, target);
      else env.log('[WhatsApp] Embedded Signup cancelled by the user');
    }, LOGIN_OPTIONS(waMeta.configId));
  } catch {
    waMeta.loading = false;
    env.notify('negative', env.t('Could not open Meta Login. Please check your popup blocker.'), 6000);
  }
}

export async function finishEmbeddedSignup(env: WaEnv, code: string, target: SignupTarget): Promise<boolean> {
  const body = finishBody(code, waMeta.session, target.inbox, target.fr, orgOf(env, target.row));
  let a: PlatformAnswer | null;
  try {
    a = await readAnswer(await env.fetch('/proc/chan?a=wa_embedded_finish', { method: 'POST', headers: { 'Content-Type': 'application/json', Accept: 'application/json' }, body: JSON.stringify(body) }));
  } catch {
    env.notify('negative', env.t('Network error connecting WhatsApp. Please try again.'), 6000);
    return false;
  }
  if (a?.ok === true) {
    target.onDone();
    env.notify(
      'positive',
      env.t('WhatsApp connected successfully for {number}! Verified Name: ').replace('{number}', String(formatPhone(str(a.oc)))) + (str(a.verified_name) || env.t('Under Review')),
      5000,
    );
    env.readChans();
    return true;
  }
  env.notify('negative', env.t('Error completing WhatsApp setup: ') + (errOf(a) || env.t('Please try again.')), 6000);
  return false;
}

/** "Connect WhatsApp": true when the platform made the channel. */
export async function connectWhatsApp(env: WaEnv, form: ManualForm, inbox: string, enteredFr: string, channels: readonly Record<string, unknown>[]): Promise<boolean> {
  if (!form.phone.trim()) {
    env.notify('warning', env.t('Please enter your WhatsApp Phone Number'));
    return false;
  }
  if (!inbox) {
    env.notify('warning', env.t('Please select a Team Inbox'));
    return false;
  }
  const fr = manualAutoReply(enteredFr, form.phone, channels);
  let a: PlatformAnswer | null;
  try {
    a = await getJson(env, manualAddress(form, inbox, fr, orgOf(env)));
  } catch {
    env.alert(env.t('WhatsApp Error'), env.t('Error connecting WhatsApp channel. Please try again.'));
    return false;
  }
  if (a?.ok === true) {
    env.notify('positive', env.t('WhatsApp channel connected successfully!'));
    env.readChans();
    return true;
  }
  env.alert(env.t('WhatsApp Error'), env.t('Error connecting WhatsApp Channel: ') + (errOf(a) || env.t('Please check your details.')));
  return false;
}

const rowQuery = (row: ChannelRow) => {
  const enc = encodeURIComponent;
  const id = str(row._id) || str(row.id);
  return `oc=${enc(str(row.oc))}&id=${enc(id)}` + (str(row.s) ? `&s=${enc(str(row.s))}` : '');
};

export async function loadSuggestions(env: WaEnv, row: ChannelRow): Promise<string[]> {
  try {
    const a = await getJson(env, `/proc/chan?a=wasuggestions&${rowQuery(row)}`);
    return a?.ok === true && Array.isArray(a.suggestions) ? a.suggestions.filter((s): s is string => typeof s === 'string' && s !== '') : [];
  } catch {
    return [];
  }
}

export const USERNAME_DEBOUNCE_MS = 400;

export interface UsernameSearch {
  query: string;
  cleaned: string;
  status: UsernameStatus;
  message: string;
  /** True when `message` is the platform's own text, shown as it is. */
  raw: boolean;
  metaStatus: string;
  assigning: boolean;
}

/** The username dialog's search: cleaning, format rules, a 400 ms wait, and stale answers dropped. */
// Timers are called as plain functions: a browser refuses `setTimeout` called on another object.
const pageTimers = {
  set: (fn: () => void, ms: number) => setTimeout(fn, ms),
  clear: (handle: ReturnType<typeof setTimeout>) => clearTimeout(handle),
};

export function createUsernameSearch(env: WaEnv, row: () => ChannelRow | null, timers = pageTimers) {
  const state = reactive<UsernameSearch>({ query: '', cleaned: '', status: 'idle', message: '', raw: false, metaStatus: '', assigning: false });
  let pending: ReturnType<typeof setTimeout> | null = null;

  function set(status: UsernameStatus, message: string, raw = false) {
    Object.assign(state, { status, message, raw });
  }

  function reset(query = '') {
    if (pending) timers.clear(pending);
    pending = null;
    Object.assign(state, { query, cleaned: cleanUsername(query), status: 'idle', message: '', raw: false, metaStatus: '' });
  }

  async function check(name: string) {
    const r = row();
    if (!r) return;
    let a: PlatformAnswer | null;
    try {
      a = await getJson(env, `/proc/chan?a=wacheckun&${rowQuery(r)}&username=${encodeURIComponent(name)}`);
    } catch {
      if (state.cleaned === name) set('taken', 'Could not check availability. Please check your connection.');
      return;
    }
    // An answer for a name no longer typed is dropped.
    if (state.cleaned !== name) return;
    const v = availabilityVerdict(name, a);
    set(v.status, v.message, v.raw);
    state.metaStatus = v.metaStatus ?? '';
  }

  function onInput(text: string) {
    if (pending) timers.clear(pending);
    pending = null;
    state.query = text;
    const name = cleanUsername(text);
    state.cleaned = name;
    state.metaStatus = '';
    const problem = usernameProblem(name);
    if (problem) {
      set(problem.status, problem.message);
      return;
    }
    set('checking', 'Checking availability with Meta...');
    pending = timers.set(() => {
      pending = null;
      void check(name);
    }, USERNAME_DEBOUNCE_MS);
  }

  /** "Select as Username": true when Meta took it. */
  async function assign(): Promise<boolean> {
    const r = row();
    const name = state.cleaned;
    if (!r || !name || state.assigning) return false;
    state.assigning = true;
    try {
      const a = await getJson(env, updateAddress({ ...r, c: 'wa' }, 'username', '@' + name));
      if (!a || a.ok !== true) {
        const err = errOf(a);
        env.notify('negative', env.t('Meta rejected username: ') + (err || env.t('Could not assign')), 6000);
        set(refusedAssignStatus(err), err, true);
        return false;
      }
      r.username = '@' + name;
      r.un = name;
      env.notify('positive', env.t('WhatsApp username assigned: @') + name);
      env.readChans();
      return true;
    } catch {
      env.notify('negative', env.t('Error assigning username. Please try again.'));
      return false;
    } finally {
      state.assigning = false;
    }
  }

  return { state, onInput, reset, assign };
}

/**
 * Removes a channel's username after confirmation. A refusal keeps the
 * username and shows the platform's reason. True when it was removed.
 */
export async function removeUsername(env: WaEnv, row: ChannelRow): Promise<boolean> {
  const current = str(row.username);
  const ok = await env.confirm(
    env.t('Remove WhatsApp Username'),
    env.t('Are you sure you want to remove {name} from this WhatsApp channel?').replace('{name}', current || env.t('your username')),
  );
  if (!ok) return false;
  let a: PlatformAnswer | null;
  try {
    a = await getJson(env, updateAddress({ ...row, c: 'wa' }, 'username', ''));
  } catch {
    env.notify('negative', env.t('Error removing username. Please try again.'));
    return false;
  }
  if (!a || a.ok !== true) {
    env.notify('negative', env.t('Meta rejected username: ') + (errOf(a) || env.t('Unknown error')), 6000);
    return false;
  }
  row.username = '';
  row.un = '';
  env.notify('positive', env.t('WhatsApp username removed.'));
  env.readChans();
  return true;
}
