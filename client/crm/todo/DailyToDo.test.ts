import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { fakeFetch } from '../../core/stores/fake-fetch';
import { useGlobalStore } from '../../core/stores/global';
import { byTestId, mountComponent, notices, settle, unmountAll } from '../../tests/unit/mountComponent';
import DailyToDo from './DailyToDo.vue';

const OLIVE = 'a'.repeat(24);
const today = Math.floor(Date.now() / 1000);
const CONTACTS = [{ id: OLIVE, n: 'Olive Stone', p: '+15550181', ls: 1, stg_cd: today }];

let pinia: Pinia;
beforeEach(() => {
  localStorage.clear();
  pinia = createPinia();
  setActivePinia(pinia);
  useGlobalStore().gvars = { UOS: 'org1', NF: 'Tom', NL: 'Lee', ORGNAME: 'Acme' };
});
afterEach(() => {
  unmountAll();
  vi.unstubAllGlobals();
});

const body = () => byTestId('todo-text-body') as HTMLTextAreaElement;
const aiBodies = (calls: { url: string; init: RequestInit }[]) => calls.filter((c) => c.url.includes('/proc2/ai')).map((c) => JSON.parse(String(c.init.body)));

async function openComposer(): Promise<void> {
  mountComponent(DailyToDo, pinia, { contacts: CONTACTS });
  await settle();
  byTestId(`todo-item-${OLIVE}`)!.querySelector<HTMLElement>('[data-testid="todo-text"]')!.click();
  await settle();
}

describe('texting from the to-do view', () => {
  test("the composer starts with the day's filled template and counts its segments", async () => {
    fakeFetch({});
    await openComposer();
    expect(body().value).toBe('Hi Olive, Tom Lee from Acme. Thanks for connecting with us! Following up on your inquiry—how can we best help you today?');
    // The long dash is not in the GSM alphabet: the text goes as UCS-2, two segments of 67.
    expect(byTestId('todo-text-counter')!.textContent).toMatch(/^\s*120 characters · 2 SMS\s*$/);
  });

  test('"AI draft" asks at temperature 0.3 for a text opening as required, and undo brings the template back', async () => {
    const net = fakeFetch({ '/proc2/ai': { ok: true, result: '"Hi Olive, Tom Lee from Acme. Free for a call this week?"' } });
    await openComposer();
    const template = body().value;
    byTestId('todo-text-draft')!.click();
    await settle(10);
    const [req] = aiBodies(net.calls);
    expect(req).toMatchObject({ action: 'ask', temperature: 0.3 });
    expect(req.prompt).toContain('begin with "Hi Olive, Tom Lee from Acme..."');
    expect(req.prompt).toContain('Day 1 - Initial Outreach');
    expect(body().value).toBe('Hi Olive, Tom Lee from Acme. Free for a call this week?');
    expect(notices()).toContain('AI drafted Day 1 message!');
    byTestId('todo-text-undo')!.click();
    await settle();
    expect(body().value).toBe(template);
    expect(notices()).toContain('Restored previous draft.');
  });

  test('a failed draft loads the template; "Compress" takes the shortened text', async () => {
    const net = fakeFetch({ '/proc2/ai': () => new Response('{"ok":false,"error":"busy"}', { status: 500 }) });
    await openComposer();
    body().value = 'my own words';
    body().dispatchEvent(new Event('input'));
    byTestId('todo-text-draft')!.click();
    await settle(10);
    expect(body().value).toMatch(/^Hi Olive, Tom Lee from Acme\. Thanks/);
    expect(notices()).toContain('Loaded Day 1 template.');

    net.fn.mockImplementation(async () => new Response(JSON.stringify({ ok: true, result: { compressed: 'Hi Olive, quick chat?' } }), { status: 200 }));
    byTestId('todo-text-compress')!.click();
    await settle(10);
    expect(net.fn.mock.calls.map(([, init]) => JSON.parse(String((init as RequestInit).body)).action).pop()).toBe('chat_compress_sms');
    expect(body().value).toBe('Hi Olive, quick chat?');
  });
});
