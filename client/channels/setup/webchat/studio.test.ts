// The studio mounted with a fake platform: the save's order and its failures,
// the snippet, copying and Test Live.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia } from 'pinia';
import { byTestId, mountComponent, notified, settle, typeInto, unmountAll } from '../../../tests/unit/mountComponent';
import WebchatStudioModal from '../WebchatStudioModal.vue';
import { studioForm, newStudioForm } from './studioState';

const INBOXES = [
  { id: 'i-sales', n: 'Sales', chanCnt: 1 },
  { id: 'i-main', n: 'Main', chanCnt: 2 },
];

type Answer = { status?: number; body: unknown } | Error;
let calls: { url: string; method: string; body?: string }[];
let answers: Record<string, Answer[]>;

// Answers by action (`a`), in turn; the last is repeated.
const fakeFetch = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
  const url = String(input);
  calls.push({ url, method: init?.method ?? 'GET', body: typeof init?.body === 'string' ? init.body : undefined });
  const q = new URL(url, 'http://x').searchParams;
  const key = q.get('a') === 'cu' ? `cu:${q.get('k')}` : String(q.get('a'));
  const list = answers[key] ?? [{ body: { ok: true } }];
  const a = list.length > 1 ? list.shift()! : list[0];
  if (a instanceof Error) throw a;
  return new Response(JSON.stringify(a.body), { status: a.status ?? 200 });
});

const dialogs = () => (byTestId('studio-alert-title') ? [byTestId('studio-alert-title')!.textContent!.trim()] : []);
beforeEach(() => {
  calls = [];
  answers = { addweb2: [{ body: { ok: true, id: 'new-1', oc: 'wc-new1', c: 'w' } }] };
  Object.assign(studioForm(), newStudioForm());
  vi.stubGlobal('fetch', fakeFetch);
});
afterEach(() => {
  unmountAll();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function mountStudio(props: Record<string, unknown> = {}) {
  const events: string[] = [];
  mountComponent(WebchatStudioModal, createPinia(), {
    modelValue: true,
    inboxes: INBOXES,
    'onUpdate:modelValue': (v: boolean) => events.push(`open:${v}`),
    'onChannel-added': () => events.push('channel-added'),
    ...props,
  });
  return events;
}

const clickSave = async () => {
  byTestId('studio-save')!.click();
  await settle(10);
};
const actions = () => calls.map((c) => { const q = new URL(c.url, 'http://x').searchParams; return q.get('a') === 'cu' ? `cu:${q.get('k')}` : q.get('a'); });
const notices = () => notified.map((n) => String(n.message));

describe('studio save', () => {
  it('creates, publishes the settings as JSON, then sends the four updates for the new widget and reports success', async () => {
    const events = mountStudio({ duSites: { 'site-1': 'Shop <b>site</b>' } });
    await settle();
    // "Main" is chosen for a new widget; the site name is shown as text.
    expect(studioForm().inbox).toBe('i-main');
    expect(byTestId('studio-sites')!.textContent).toContain('Shop <b>site</b>');
    expect(byTestId('studio-snippet')).toBeNull();
    byTestId('studio-site-site-1')!.click();
    await settle();
    await clickSave();
    expect(actions()).toEqual(['addweb2', 'pubwebjson', 'cu:n', 'cu:g', 'cu:st', 'cu:du']);
    expect(calls[1]).toMatchObject({ url: '/proc/chan?a=pubwebjson&i=new-1', method: 'POST' });
    expect(JSON.parse(calls[1].body!)).toMatchObject({ cp: '#00c5cd', launcherOpacity: 100, launcherSize: 'standard' });
    expect(calls.slice(2).map((c) => c.url)).toEqual([
      '/proc/chan?a=cu&oc=new-1&k=n&v=Website%20Live%20Chat&id=new-1&c=w',
      '/proc/chan?a=cu&oc=new-1&k=g&v=i-main&id=new-1&c=w',
      '/proc/chan?a=cu&oc=new-1&k=st&v=Active&id=new-1&c=w',
      '/proc/chan?a=cu&oc=new-1&k=du&v=site-1&id=new-1&c=w',
    ]);
    expect(notices()).toContain('Web Chat widget created successfully!');
    expect(events).toEqual(['open:false', 'channel-added']);
  });

  it('edits a record: its prefs over the settings, no create, no sites update when none is chosen, and the snippet shown', async () => {
    const events = mountStudio({ channel: { id: 'c-9', oc: 'wc-9', n: 'Help', g: 'i-sales', c: 'w', s: 'sp1', prefs: { cp: '#123456', g: '<img src=x onerror="window.__hit=1">Hi' } } });
    await settle();
    // Stored texts are shown as text in the preview.
    expect(byTestId('preview-greeting')!.textContent).toBe('<img src=x onerror="window.__hit=1">Hi');
    expect(byTestId('webchat-preview')!.querySelector('img')).toBeNull();
    expect(byTestId('setup-title')!.textContent).toContain('Edit Web Chat Widget');
    // No site-builder account: no site toggles.
    expect(byTestId('studio-sites')).toBeNull();
    expect(studioForm().settings.cp).toBe('#123456');
    expect(studioForm().settings.t).toBe('Chat with us');
    expect(byTestId('preview-launcher')!.style.background).toBe('#123456');
    expect(byTestId('studio-snippet-text')!.textContent).toContain('/live/wc-9"');
    await clickSave();
    expect(actions()).toEqual(['pubwebjson', 'cu:n', 'cu:g', 'cu:st']);
    expect(calls[0].url).toBe('/proc/chan?a=pubwebjson&i=wc-9');
    expect(calls[1].url).toBe('/proc/chan?a=cu&oc=wc-9&k=n&v=Help&id=c-9&c=w&s=sp1');
    expect(notices()).toContain('Web Chat settings updated!');
    expect(events).toEqual(['open:false', 'channel-added']);
  });

  it.each([
    ['no name', () => (studioForm().name = '  '), 'Please specify a Channel Name'],
    ['no inbox', () => (studioForm().inbox = ''), 'Please select a Team Inbox'],
  ])('%s stops before any request', async (_, breakForm, message) => {
    mountStudio();
    await settle();
    breakForm();
    await clickSave();
    expect(calls).toEqual([]);
    expect(notices()).toContain(message);
  });

  it.each<[string, Record<string, Answer[]>, string[]]>([
    ['a create answer without id', { addweb2: [{ body: { ok: false, err: 'limit' } }] }, ['addweb2']],
    ['a failed publish', { pubwebjson: [{ status: 500, body: { ok: false } }] }, ['addweb2', 'pubwebjson']],
    ['a refused update', { 'cu:g': [{ body: { ok: false, err: 'Unknown inbox' } }] }, ['addweb2', 'pubwebjson', 'cu:n', 'cu:g', 'cu:st']],
    ['a network failure', { 'cu:st': [new TypeError('Failed to fetch')] }, ['addweb2', 'pubwebjson', 'cu:n', 'cu:g', 'cu:st']],
  ])('%s shows "Save Error", keeps the dialog open and announces nothing', async (_, failing, sent) => {
    Object.assign(answers, failing);
    const events = mountStudio();
    await settle();
    await clickSave();
    expect(actions()).toEqual(sent);
    expect(dialogs()).toEqual(['Save Error']);
    expect(events).toEqual([]);
    expect(notices().filter((n) => n.includes('successfully') || n.includes('updated'))).toEqual([]);
  });

  it('after a failure past the create, the retry finishes that widget instead of creating a second one', async () => {
    answers.pubwebjson = [{ status: 502, body: {} }, { body: { ok: true } }];
    const events = mountStudio();
    await settle();
    await clickSave();
    expect(dialogs()).toEqual(['Save Error']);
    // Now in edit mode for the widget just made, with its snippet.
    expect(byTestId('studio-save')!.textContent).toContain('Save Changes');
    expect(byTestId('studio-snippet-text')!.textContent).toContain('/live/wc-new1"');
    calls = [];
    await clickSave();
    expect(actions()).toEqual(['pubwebjson', 'cu:n', 'cu:g', 'cu:st']);
    expect(calls[0].url).toContain('i=new-1');
    expect(events).toEqual(['open:false', 'channel-added']);
  });

  it('runs one save per click while a save is in flight', async () => {
    let release!: () => void;
    answers.addweb2 = [{ body: { ok: true, id: 'new-1' } }];
    fakeFetch.mockImplementationOnce(async (input) => {
      calls.push({ url: String(input), method: 'GET' });
      await new Promise<void>((r) => (release = r));
      return new Response(JSON.stringify({ ok: true, id: 'new-1' }));
    });
    mountStudio();
    await settle();
    byTestId('studio-save')!.click();
    byTestId('studio-save')!.click();
    await settle();
    expect(actions()).toEqual(['addweb2']);
    release();
    await settle(10);
    expect(actions().filter((a) => a === 'addweb2')).toHaveLength(1);
  });

  it('keeps the form between openings', async () => {
    mountStudio();
    await settle();
    typeInto('studio-name', 'Shop chat');
    await settle();
    unmountAll();
    mountStudio();
    await settle();
    expect((byTestId('studio-name')!.querySelector('input') ?? (byTestId('studio-name') as HTMLInputElement)).value).toBe('Shop chat');
  });
});

describe('narrow screens', () => {
  it('shows the two tabs, switches between them and returns to "Customize" on each opening', async () => {
    const width = window.innerWidth;
    Object.defineProperty(window, 'innerWidth', { value: 480, configurable: true });
    try {
      window.dispatchEvent(new Event('resize'));
      mountStudio();
      await settle(10);
      expect(byTestId('studio-tabs')).not.toBeNull();
      const shown = (id: string) => (byTestId(id)!.closest('[data-testid="studio-settings"], .studio-preview') as HTMLElement).style.display !== 'none';
      expect([shown('studio-name'), shown('webchat-preview')]).toEqual([true, false]);
      [...document.body.querySelectorAll('button')].find((b) => b.textContent?.includes('Switch to Live Preview'))!.click();
      await settle();
      expect([shown('studio-name'), shown('webchat-preview')]).toEqual([false, true]);
      expect([...document.body.querySelectorAll('button')].some((b) => b.textContent?.includes('Back to Settings'))).toBe(true);
      unmountAll();
      mountStudio();
      await settle(10);
      expect([shown('studio-name'), shown('webchat-preview')]).toEqual([true, false]);
    } finally {
      Object.defineProperty(window, 'innerWidth', { value: width, configurable: true });
      window.dispatchEvent(new Event('resize'));
    }
  });
});

describe('snippet actions', () => {
  it('"Copy Code" reports both outcomes, and "Test Live" opens the demo page without an opener', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    vi.stubGlobal('navigator', { clipboard: { writeText: vi.fn(async () => {}) } });
    mountStudio({ channel: { id: 'c-9', oc: 'wc 9', c: 'w' } });
    await settle();
    byTestId('studio-copy')!.click();
    await settle();
    expect(notices()).toContain('Widget script copied to clipboard!');
    vi.stubGlobal('navigator', {});
    Object.assign(document, { execCommand: () => false });
    byTestId('studio-copy')!.click();
    await settle();
    expect(dialogs()).toEqual(['Clipboard Notice']);
    byTestId('studio-test-live')!.click();
    expect(open).toHaveBeenCalledWith(expect.stringMatching(/\/webchat-demo\/wc%209$/), '_blank', 'noopener');
  });
});
