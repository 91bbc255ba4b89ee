// The layout's dialogs and account menu, mounted: what the user sees and what reaches the platform.

import { createHash } from 'node:crypto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h, ref } from 'vue';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { byTestId, clickText, inputOf, mountComponent, notices, notified, settle, typeInto, unmountAll } from '../../tests/unit/mountComponent';
import { useGlobalStore } from '../stores/global';
import { usePushNotificationStore } from '../alerts/pushNotification';
import { STATUS_KEY, useUserStatusStore } from '../status';
import AccountMenu from './AccountMenu.vue';
import PasswordDialog from './PasswordDialog.vue';
import StatusDialog from './StatusDialog.vue';
import WebsitePrompt from './WebsitePrompt.vue';

type Answer = unknown | ((body: Record<string, unknown> | undefined) => unknown);

/** The platform behind fetch: answers by address (and, for one address, by action), records every call. */
function fakePlatform(answers: Record<string, Answer>) {
  const calls: { url: string; method: string; body?: Record<string, unknown> }[] = [];
  const fetch = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = String(input);
    const body = init?.body ? (JSON.parse(String(init.body)) as Record<string, unknown>) : undefined;
    calls.push({ url, method: init?.method ?? 'GET', body });
    const key = Object.keys(answers).find((k) => url === k || url.startsWith(k + '?') || url.startsWith(k + '&'));
    const answer = key === undefined ? { ok: true } : answers[key];
    const value = typeof answer === 'function' ? (answer as (b: unknown) => unknown)(body) : answer;
    if (value instanceof Error) throw value;
    return new Response(JSON.stringify(value), { headers: { 'Content-Type': 'application/json' } });
  });
  vi.stubGlobal('fetch', fetch);
  return { calls, to: (prefix: string) => calls.filter((c) => c.url.startsWith(prefix)) };
}

const MIN = 60_000;
const NOON = new Date(2024, 0, 3, 12, 0).getTime();

/** The status writes that reached the platform, as records. */
const statusWrites = (platform: ReturnType<typeof fakePlatform>) =>
  platform.to('/proc2/process?a=pf&k=user_status&v=').map((c) => JSON.parse(decodeURIComponent(c.url.split('&v=')[1])));

let pinia: Pinia;
beforeEach(() => {
  localStorage.clear();
  pinia = createPinia();
  setActivePinia(pinia);
});
afterEach(() => {
  unmountAll();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

/** A parent that owns the dialog's open flag, as the layout does. */
function withOpenFlag(dialog: typeof PasswordDialog | typeof StatusDialog) {
  const open = ref(true);
  const Host = defineComponent({ setup: () => () => h(dialog, { modelValue: open.value, 'onUpdate:modelValue': (v: boolean) => (open.value = v) }) });
  return { open, Host };
}

const text = (id: string) => byTestId(id)?.textContent?.trim() ?? null;
const disabled = (id: string) => byTestId(id)?.hasAttribute('disabled') ?? null;

describe('change-password dialog', () => {
  const EMAIL = 'Agent@Demo.Quillmere.test';
  const CODE = '482913';
  const GOOD = 'correct-horse-9';

  async function openAtStepTwo(sendAnswer: unknown = { ok: true, email: 'a***@demo.quillmere.test' }) {
    const platform = fakePlatform({ '/proc/changepassword': (b: { action?: string } | undefined) => (b?.action === 'send_code' ? sendAnswer : { ok: true }) });
    useGlobalStore().gvars = { UEMAIL: EMAIL, UNAME: 'Avery Agent' };
    const { open, Host } = withOpenFlag(PasswordDialog);
    mountComponent(Host, pinia);
    await settle();
    expect(byTestId('password-dialog')?.textContent).toContain(EMAIL);
    byTestId('password-send')!.click();
    await settle();
    return { platform, open };
  }

  async function fill(code: string, password: string, confirm = password) {
    typeInto('password-code', code);
    typeInto('password-new', password);
    typeInto('password-confirm', confirm);
    await settle();
  }

  it('sends the code, then shows the masked address and the resend countdown', async () => {
    const { platform } = await openAtStepTwo();
    expect(platform.to('/proc/changepassword').map((c) => [c.method, c.body])).toEqual([['POST', { action: 'send_code' }]]);
    expect(byTestId('password-dialog')!.textContent).toContain('6-digit code sent to a***@demo.quillmere.test');
    expect(byTestId('password-dialog')!.textContent).toMatch(/Resend code in 60s/);
    expect(notified.at(-1)).toMatchObject({ type: 'positive', position: 'top', timeout: 3000, message: '6-digit verification code sent to your email!' });
  });

  it.each([
    { name: 'a 9-character password', code: CODE, password: 'ninechars', confirm: 'ninechars' },
    { name: 'a 5-digit code', code: CODE.slice(0, 5), password: GOOD, confirm: GOOD },
    { name: 'a confirmation that differs', code: CODE, password: GOOD, confirm: GOOD + 'x' },
  ])('refuses $name: the button stays disabled and nothing is sent', async ({ code, password, confirm }) => {
    const { platform } = await openAtStepTwo();
    await fill(code, password, confirm);
    expect(disabled('password-submit')).toBe(true);
    byTestId('password-submit')!.click();
    await settle();
    expect(platform.to('/proc/changepassword').map((c) => c.body?.action)).toEqual(['send_code']);
  });

  it('shows why a short password or a differing confirmation is refused', async () => {
    await openAtStepTwo();
    await fill(CODE, 'ninechars', 'ninecharz');
    expect(byTestId('password-dialog')!.textContent).toContain('Minimum 10 characters');
    expect(byTestId('password-dialog')!.textContent).toContain('Passwords do not match');
  });

  it('keeps only digits in the code field, at most six', async () => {
    await openAtStepTwo();
    await fill('48-29 13a7', GOOD);
    expect(inputOf('password-code').value).toBe(CODE);
    expect(disabled('password-submit')).toBe(false);
  });

  it('sends the code, the password and its digest, then shows the success step; closing starts over', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const { platform, open } = await openAtStepTwo();
    await fill(CODE, GOOD);
    byTestId('password-submit')!.click();
    await settle();

    // The digest is of the trimmed, lower-case e-mail, the password and the platform's salt.
    const p3 = createHash('sha512').update(EMAIL.toLowerCase() + GOOD + __QUILLMERE_AUTH_SALT__).digest('hex');
    expect(platform.to('/proc/changepassword').at(-1)?.body).toEqual({ action: 'change_password', code: CODE, password: GOOD, p3 });
    expect(byTestId('password-dialog')!.textContent).toContain('Password Changed Successfully!');
    expect(notified.at(-1)).toMatchObject({ type: 'positive', position: 'top', timeout: 3500, message: 'Password changed successfully!' });

    clickText('Done');
    await settle();
    expect(open.value).toBe(false);
    // The hide animation, then the reset.
    await vi.advanceTimersByTimeAsync(300 + 300);
    open.value = true;
    await settle();
    expect(byTestId('password-dialog')!.textContent).toContain('Verify Your Identity');
  });

  it.each([
    { name: 'the platform says why', answer: { ok: false, msg: 'Invalid or expired code' }, shown: 'Invalid or expired code' },
    { name: 'the platform refuses without a reason', answer: { ok: false }, shown: 'Failed to update password. Please verify the code and try again.' },
    { name: 'the request fails', answer: new TypeError('Failed to fetch'), shown: 'An error occurred while updating your password.' },
  ])('a refused change shows its message in the dialog when $name', async ({ answer, shown }) => {
    fakePlatform({ '/proc/changepassword': (b: { action?: string } | undefined) => (b?.action === 'send_code' ? { ok: true } : answer) });
    useGlobalStore().gvars = { UEMAIL: EMAIL };
    mountComponent(withOpenFlag(PasswordDialog).Host, pinia);
    await settle();
    clickText('Already have a code? Enter it now');
    await settle(1);
    await fill(CODE, GOOD);
    byTestId('password-submit')!.click();
    await settle();
    expect(text('password-error')).toBe(shown);
    expect(byTestId('password-submit')).not.toBeNull();
  });

  it('a refused code request shows its message and waits out the cooldown the platform names', async () => {
    await openAtStepTwo({ ok: false, msg: 'Please wait before requesting another code.', cooldown: 42 });
    expect(text('password-error')).toBe('Please wait before requesting another code.');
    clickText('Already have a code? Enter it now');
    await settle(1);
    expect(byTestId('password-dialog')!.textContent).toMatch(/Resend code in 42s/);
  });
});

describe('organisation-website prompt', () => {
  const USER = { UID: 'u1', UEMAIL: 'admin@demo.quillmere.test', ORGNAME: 'Harbour & Pine Wholesale' };

  function showPrompt(record: Record<string, unknown>, loaded = true) {
    const global = useGlobalStore();
    global.gvars = record;
    global.gLoaded = loaded;
    mountComponent(WebsitePrompt, pinia);
    return global;
  }

  it.each([
    { name: 'an empty website', record: { ...USER, ORGWEBSITE: '' }, shown: true },
    { name: 'a blank website', record: { ...USER, ORGWEBSITE: '  ' }, shown: true },
    { name: 'no website field', record: USER, shown: true },
    { name: 'a website', record: { ...USER, ORGWEBSITE: 'https://harbourpine.example' }, shown: false },
    { name: 'an organisation that said it has none ("na")', record: { ...USER, ORGWEBSITE: 'na' }, shown: false },
    { name: 'a record without a user', record: { ORGWEBSITE: '' }, shown: false },
  ])('$name: shown $shown', async ({ record, shown }) => {
    showPrompt(record);
    await settle();
    expect(byTestId('website-card') !== null).toBe(shown);
  });

  it('waits for the record to load', async () => {
    const global = showPrompt({}, false);
    await settle();
    expect(byTestId('website-card')).toBeNull();
    global.gvars = { ...USER, ORGWEBSITE: '' };
    global.gLoaded = true;
    await settle();
    expect(byTestId('website-card')?.textContent).toContain('Please provide the official website for Harbour & Pine Wholesale.');
  });

  it.each([
    { typed: '', error: 'Please enter a website URL.' },
    { typed: 'not a domain', error: 'Please enter a valid domain format (example.com).' },
    { typed: 'https://localhost:8080/', error: 'Please enter a valid domain format (example.com).' },
    { typed: 'shop.example.c0m', error: 'Please enter a valid domain format (example.com).' },
    { typed: '-shop.example.com', error: 'Please enter a valid domain format (example.com).' },
  ])('refuses "$typed" without asking the platform', async ({ typed, error }) => {
    const platform = fakePlatform({});
    showPrompt({ ...USER, ORGWEBSITE: '' });
    await settle();
    typeInto('website-field', typed);
    byTestId('website-save')!.click();
    await settle();
    expect(text('website-error')).toBe(error);
    expect(platform.calls).toEqual([]);
    expect(byTestId('website-card')).not.toBeNull();
  });

  it.each([
    { name: 'the address the check names', check: { ok: true, url: 'https://www.shop.example.com' }, saved: 'https://www.shop.example.com' },
    { name: 'https and the domain when the check names none', check: { ok: true }, saved: 'https://shop.example.com' },
  ])('checks the bare domain, saves $name and closes', async ({ check, saved }) => {
    const platform = fakePlatform({ '/proc2/check-domain': check, '/proc2/org-profile': { ok: true } });
    const global = showPrompt({ ...USER, ORGWEBSITE: '' });
    await settle();
    typeInto('website-field', 'HTTPS://Shop.Example.com:443/about?x=1');
    byTestId('website-save')!.click();
    await settle();
    expect(platform.calls.map((c) => [c.method, c.url, c.body])).toEqual([
      ['GET', '/proc2/check-domain?domain=shop.example.com', undefined],
      ['POST', '/proc2/org-profile', { website: saved }],
    ]);
    expect(global.gvars.ORGWEBSITE).toBe(saved);
    expect(notified.at(-1)).toMatchObject({ type: 'positive', position: 'top', timeout: 2500, message: 'Organization website updated successfully!' });
    await settle();
    expect(byTestId('website-card')).toBeNull();
  });

  it.each([
    { name: 'a domain without an A record', answers: { '/proc2/check-domain': { ok: false, error: "No DNS 'A' record found" } }, error: "No DNS 'A' record found", saves: 0 },
    {
      name: 'a check refused without a reason',
      answers: { '/proc2/check-domain': { ok: false } },
      error: "Could not verify DNS 'A' record for this domain. Please verify that the domain is active.",
      saves: 0,
    },
    { name: 'a refused save', answers: { '/proc2/check-domain': { ok: true }, '/proc2/org-profile': { ok: false } }, error: 'Save failed', saves: 1 },
    { name: 'a failed request', answers: { '/proc2/check-domain': new TypeError('Network down') }, error: 'Network down', saves: 0 },
  ])('$name keeps the prompt open with "$error"', async ({ answers, error, saves }) => {
    const platform = fakePlatform(answers);
    const global = showPrompt({ ...USER, ORGWEBSITE: '' });
    await settle();
    typeInto('website-field', 'shop.example.com');
    byTestId('website-save')!.click();
    await settle();
    expect(text('website-error')).toBe(error);
    expect(platform.to('/proc2/org-profile')).toHaveLength(saves);
    expect(global.gvars.ORGWEBSITE).toBe('');
    expect(byTestId('website-card')).not.toBeNull();
  });

  it.each([
    { name: 'accepted', answer: { ok: true }, website: 'na', notice: 'Website preference saved.' },
    { name: 'refused', answer: { ok: false }, website: '', notice: undefined },
  ])('"no website" $name: records "na" when the platform accepts, and closes either way', async ({ answer, website, notice }) => {
    const platform = fakePlatform({ '/proc2/org-profile': answer });
    const global = showPrompt({ ...USER, ORGWEBSITE: '' });
    await settle();
    clickText("Our organization doesn't have a website");
    await settle();
    expect(platform.calls.map((c) => [c.method, c.url, c.body])).toEqual([['POST', '/proc2/org-profile', { website: 'na' }]]);
    expect(global.gvars.ORGWEBSITE).toBe(website);
    expect(notices().at(-1)).toBe(notice);
    expect(byTestId('website-card')).toBeNull();
  });
});

describe('set-status dialog', () => {
  async function openDialog() {
    vi.useFakeTimers({ now: NOON, toFake: ['Date'] });
    const platform = fakePlatform({});
    const { open, Host } = withOpenFlag(StatusDialog);
    mountComponent(Host, pinia);
    await settle();
    return { platform, open, status: useUserStatusStore(), alerts: usePushNotificationStore() };
  }

  it('a preset fills the fields; saving stores it, tells the platform and closes', async () => {
    const { platform, open, status } = await openDialog();
    expect(disabled('status-save')).toBe(true);
    const preset = [...byTestId('status-dialog')!.querySelectorAll<HTMLElement>('.q-item')].find((i) => i.textContent?.includes('Commuting'));
    expect(preset?.textContent?.replace(/\s+/g, '')).toBe('🚌Commuting30minutes');
    preset!.click();
    await settle(1);
    expect(inputOf('status-text').value).toBe('Commuting');
    expect(byTestId('status-emoji')!.textContent).toContain('🚌');
    expect(byTestId('status-dialog')!.querySelector('.q-select')!.textContent).toContain('30 minutes');

    byTestId('status-save')!.click();
    await settle();
    const record = { code: 'custom', text: 'Commuting', emoji: '🚌', clearAt: NOON + 30 * MIN, clearDuration: '30m', dnd: false };
    expect(JSON.parse(localStorage.getItem(STATUS_KEY)!)).toEqual(record);
    expect(statusWrites(platform)).toEqual([record]);
    expect(status.menuDisplayLabel).toBe('🚌 Commuting (30m)');
    expect(open.value).toBe(false);
  });

  it('a typed status with do-not-disturb silences alerts until it clears; Enter saves', async () => {
    const { platform, alerts } = await openDialog();
    typeInto('status-text', '  Deep work  ');
    byTestId('status-dialog')!.querySelector<HTMLElement>('.q-toggle')!.click();
    await settle(1);
    inputOf('status-text').dispatchEvent(new KeyboardEvent('keyup', { key: 'Enter', keyCode: 13 }));
    await settle();
    expect(statusWrites(platform)).toEqual([{ code: 'custom', text: 'Deep work', emoji: '', clearAt: null, clearDuration: 'never', dnd: true }]);
    expect(alerts.isSnoozed).toBe(true);
    expect(alerts.snoozeUntil).toBe(NOON + 120 * MIN);
  });

  it('opens with the current status, and "Clear status" puts the user back to available', async () => {
    localStorage.setItem(STATUS_KEY, JSON.stringify({ code: 'custom', text: 'Lunch', emoji: '🥪', clearAt: null, clearDuration: 'never', dnd: false }));
    const { platform, status } = await openDialog();
    expect(inputOf('status-text').value).toBe('Lunch');
    expect(byTestId('status-emoji')!.textContent).toContain('🥪');
    clickText('Clear status');
    await settle();
    expect(status.hasActiveStatus).toBe(false);
    expect(statusWrites(platform).at(-1)).toMatchObject({ code: 'available', text: '', emoji: '' });
  });

  it('offers "Clear status" only while a status is set', async () => {
    await openDialog();
    const buttons = [...byTestId('status-dialog')!.querySelectorAll('.q-btn')].map((b) => b.textContent?.trim());
    expect(buttons).toContain('Cancel');
    expect(buttons).not.toContain('Clear status');
  });
});

describe('account menu status choices', () => {
  async function openMenu() {
    vi.useFakeTimers({ now: NOON, toFake: ['Date'] });
    const platform = fakePlatform({});
    useGlobalStore().gvars = { UNAME: 'Avery Agent', UID: 'u1' };
    mountComponent(AccountMenu, pinia, { touch: false, showTooltips: false });
    await settle();
    byTestId('account-entry')!.click();
    await settle();
    expect(byTestId('account-name')?.textContent).toBe('Avery Agent');
    return { platform, status: useUserStatusStore(), alerts: usePushNotificationStore() };
  }

  const item = (label: string) => {
    const found = [...byTestId('account-menu')!.querySelectorAll<HTMLElement>('.q-item')].find((i) => i.textContent?.replace(/\s+/g, ' ').includes(label));
    if (!found) throw new Error(`no menu item "${label}"`);
    return found;
  };

  it.each([
    { label: 'Do Not Disturb', record: { code: 'busy', text: 'Do Not Disturb', emoji: '⛔', clearAt: NOON + 120 * MIN, clearDuration: '2h', dnd: true }, snoozed: true },
    { label: 'Out of Office (OOF)', record: { code: 'oof', text: 'Out of Office', emoji: '🌴', clearAt: null, clearDuration: 'never', dnd: false }, snoozed: false },
    { label: 'In a meeting', record: { code: 'meeting', text: 'In a meeting', emoji: '🗓️', clearAt: NOON + 60 * MIN, clearDuration: '1h', dnd: false }, snoozed: false },
  ])('"$label" sets the status, tells the platform and closes the menu', async ({ label, record, snoozed }) => {
    const { platform, alerts } = await openMenu();
    item(label).click();
    await settle();
    expect(statusWrites(platform)).toEqual([record]);
    expect(alerts.isSnoozed).toBe(snoozed);
    expect(byTestId('account-menu')).toBeNull();
  });

  it('"Clear Status" puts the user back to available and the pill says so', async () => {
    localStorage.setItem(STATUS_KEY, JSON.stringify({ code: 'away', text: '', emoji: '🌙', clearAt: null, clearDuration: 'never', dnd: false }));
    const { platform, status } = await openMenu();
    expect(byTestId('status-pill')!.textContent).toContain('🌙 Away');
    item('Clear Status').click();
    await settle();
    expect(status.hasActiveStatus).toBe(false);
    expect(statusWrites(platform).at(-1)).toMatchObject({ code: 'available', text: '', emoji: '' });
  });
});
