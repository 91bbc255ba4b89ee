import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { fakeFetch } from '../../core/stores/fake-fetch';
import { useContactsStore } from '../contactsStore';
import { byTestId, mountComponent, notified, settle, unmountAll } from '../../tests/unit/mountComponent';
import FindMergeDuplicates from './FindMergeDuplicates.vue';

const BOOK = [
  { id: 'a', n: 'Ann Lee', e: 'ann@x.test' },
  { id: 'b', n: 'Ann L.', e: 'ANN@x.test', stg: 's2', lv: 100 },
  { id: 'c', n: 'Cy', p: '4155550101' },
  { id: 'd', n: 'Cy N', p: '+1 415 555 0101' },
];

let pinia: Pinia;
beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
  useContactsStore().contacts = BOOK.map((c) => ({ ...c }));
});
afterEach(() => {
  unmountAll();
  vi.unstubAllGlobals();
});

const groups = () => [...document.querySelectorAll<HTMLElement>('[data-testid="dup-group"]')];
const mergeBatches = (calls: { url: string; init: RequestInit }[]) =>
  calls.filter((c) => c.url.includes('a=batchmerge')).map((c) => JSON.parse(String((c.init.body as FormData).get('json'))));

async function mountFinder(): Promise<void> {
  const store = useContactsStore();
  mountComponent(FindMergeDuplicates, pinia, { contacts: store.contacts, stages: [{ id: 's2', value: 2, title: 'Contacted' }] });
  await settle(10);
}

describe('duplicate finder', () => {
  test('finds the groups with the most complete contact as master and its stage title', async () => {
    fakeFetch({});
    await mountFinder();
    expect(byTestId('dup-groups')?.textContent).toBe('2');
    const email = groups().find((g) => g.dataset.key === 'email_ann@x.test')!;
    expect(email.querySelector('[data-testid="dup-master-row"]')?.textContent).toContain('Ann L.');
    expect(email.querySelector('[data-testid="dup-master-row"]')?.textContent).toContain('Contacted');
  });

  test.each([
    ['ok false', { ok: false, error: 'locked' }, 'Merge error: locked'],
    ['an HTTP error', new Response('<html>', { status: 502 }), 'Merge error: HTTP 502'],
  ])('a failed merge (%s) keeps its group and the contacts', async (_n, answer, message) => {
    const net = fakeFetch({ 'a=batchmerge': answer });
    await mountFinder();
    const phone = groups().find((g) => g.dataset.key === 'phone_4155550101')!;
    phone.querySelector<HTMLElement>('[data-testid="dup-merge-group"]')!.click();
    await settle(10);
    expect(mergeBatches(net.calls)).toEqual([{ merges: [{ p: 'c', s: 'd' }] }]);
    expect(notified.map((n) => [n.type, n.message])).toEqual([['negative', message]]);
    expect(groups()).toHaveLength(2);
    expect(useContactsStore().contacts.map((c) => c.id)).toEqual(['a', 'b', 'c', 'd']);
    expect(net.callsTo('/proc/notes')).toHaveLength(0);
  });

  test('merging one group removes it and its duplicate from the list; the journal is told', async () => {
    const net = fakeFetch({ 'a=batchmerge': { ok: true, results: [] }, '/proc/notes': { ok: true } });
    await mountFinder();
    groups()
      .find((g) => g.dataset.key === 'email_ann@x.test')!
      .querySelector<HTMLElement>('[data-testid="dup-merge-group"]')!
      .click();
    await settle(10);
    expect(mergeBatches(net.calls)).toEqual([{ merges: [{ p: 'b', s: 'a' }] }]);
    expect(groups().map((g) => g.dataset.key)).toEqual(['phone_4155550101']);
    expect(useContactsStore().contacts.map((c) => c.id)).toEqual(['b', 'c', 'd']);
    expect(JSON.parse(String(net.callsTo('/proc/notes')[0].init.body))).toEqual({ action: 'batchmerge', merges: [{ primary: 'b', secondary: 'a' }] });
    expect(notified[0]).toMatchObject({ type: 'positive', message: 'Merged into Master Record: Ann L.' });
    expect(byTestId('dup-last-merged')?.textContent).toContain('Ann L.');
  });

  test('"Set as Master" changes who is kept', async () => {
    const net = fakeFetch({ 'a=batchmerge': { ok: true, results: [] }, '/proc/notes': { ok: true } });
    await mountFinder();
    const email = () => groups().find((g) => g.dataset.key === 'email_ann@x.test')!;
    email().querySelector<HTMLElement>('[data-testid="dup-set-master"]')!.click();
    await settle();
    expect(email().querySelector('[data-testid="dup-master-row"]')?.textContent).toContain('Ann Lee');
    email().querySelector<HTMLElement>('[data-testid="dup-merge-group"]')!.click();
    await settle(10);
    expect(mergeBatches(net.calls)).toEqual([{ merges: [{ p: 'a', s: 'b' }] }]);
  });
});
