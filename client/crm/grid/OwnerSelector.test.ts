// The owner picker: owners read from each stored form, their colours, the
// teammate menu, and the owner write a toggle sends for a saved contact.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { mountComponent, settle, unmountAll } from '../../tests/unit/mountComponent';
import { fakeFetch } from '../../core/stores/fake-fetch';
import { useGlobalStore } from '../../core/stores/global';
import { ownerColor, ownerWriteUrl, parseOwners } from './owners';
import OwnerSelector from './OwnerSelector.vue';

describe('owner forms and colours', () => {
  it.each([
    [['u1', 2], ['u1', '2']],
    ['["u1","u2"]', ['u1', 'u2']],
    ['u1,u2|u3', ['u1', 'u2', 'u3']],
    [' u1 , u2 ', ['u1', 'u2']],
    ['[u1, u2', ['u1', 'u2']], // broken JSON read as separated text
    [7, ['7']],
    ['', []],
    [null, []],
    [undefined, []],
    [{ u: 1 }, []],
  ])('%j → %j', (input, owners) => {
    expect(parseOwners(input)).toEqual(owners);
  });

  it.each([
    ['', 'primary'],
    ['a', 'blue'], // 97 mod 11 = 9
    ['u1', 'indigo'], // 117, then 49 + 117·32 − 117 = 3676; 3676 mod 11 = 2
  ])('user %j is drawn %s', (id, colour) => {
    expect(ownerColor(id)).toBe(colour);
  });

  it('gives every id a colour from the palette, the same each time', () => {
    const long = 'user-0123456789abcdef-0123456789abcdef';
    expect(ownerColor(long)).toBe(ownerColor(long));
    expect(typeof ownerColor(long)).toBe('string');
  });

  it('writes the ids joined by commas, or an empty value', () => {
    expect(ownerWriteUrl('c 1', ['u1', 'u2'])).toBe('/proc2/contacts?a=wc&i=c%201&k=ow&v=u1,u2');
    expect(ownerWriteUrl(5, [])).toBe('/proc2/contacts?a=wc&i=5&k=ow&v=');
  });
});

describe('OwnerSelector', () => {
  let pinia: Pinia;
  beforeEach(() => {
    pinia = createPinia();
    setActivePinia(pinia);
    vi.spyOn(console, 'log').mockImplementation(() => {});
  });
  afterEach(() => {
    unmountAll();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  function teammates() {
    const g = useGlobalStore();
    g.groups = { u1: { t: 'u', n: 'Ann Lee' }, u2: { t: 'u', n: 'Ben' }, g1: { t: 'g', n: 'Sales' }, u3: { t: 'u' } };
    g.gvars = { ...g.gvars, UID: 'u2' };
  }

  async function open(props: Record<string, unknown>) {
    const events: { update: unknown[]; change: unknown[] } = { update: [], change: [] };
    const el = mountComponent(OwnerSelector, pinia, {
      'onUpdate:modelValue': (v: unknown) => events.update.push(v),
      onChange: (v: unknown) => events.change.push(v),
      ...props,
    });
    await settle();
    el.querySelector<HTMLElement>('[data-testid="owner-selector-btn"]')!.click();
    await settle();
    return { el, events };
  }
  const option = (id: string) => document.body.querySelector<HTMLElement>(`[data-testid="owner-option-${id}"]`)!;

  it('lists every teammate by name, marks the current user, and checks the owners', async () => {
    teammates();
    fakeFetch({});
    await open({ contact: { id: 'c1', ow: 'u1' } });
    expect(option('u1').textContent).toContain('Ann Lee');
    expect(option('u2').textContent).toContain('Ben (You)');
    expect(option('u3').textContent).toContain('User');
    expect(document.body.querySelector('[data-testid="owner-option-g1"]')).toBeNull();
    expect(['u1', 'u2', 'u3'].map((id) => option(id).getAttribute('aria-checked'))).toEqual(['true', 'false', 'false']);
  });

  it('says so when there are no teammates', async () => {
    fakeFetch({});
    await open({ contact: { id: 'c1' } });
    expect(document.body.querySelector('[data-testid="owner-none"]')?.textContent).toContain('No teammates available');
  });

  it('adds and removes owners, stores them on the contact and writes them, the last removal with an empty value', async () => {
    teammates();
    const net = fakeFetch({ '/proc2/contacts': { ok: true } });
    const contact: Record<string, unknown> = { id: 'c1', ow: '["u1"]' };
    const { events } = await open({ contact, contactId: 'c1' });
    option('u2').click();
    await settle();
    option('u1').click();
    await settle();
    option('u2').click();
    await settle();
    expect(events.update).toEqual([['u1', 'u2'], ['u2'], []]);
    expect(events.change).toEqual(events.update);
    expect(contact.ow).toEqual([]);
    expect(net.calls.map((c) => c.url)).toEqual([
      '/proc2/contacts?a=wc&i=c1&k=ow&v=u1,u2',
      '/proc2/contacts?a=wc&i=c1&k=ow&v=u2',
      '/proc2/contacts?a=wc&i=c1&k=ow&v=',
    ]);
  });

  it.each([
    ['an unsaved contact', { contact: { id: 'NewContact' } }],
    ['a contact without id', { contact: {} }],
    ['autoSave off', { contact: { id: 'c1' }, autoSave: false }],
  ])('writes nothing for %s, but still reports the change', async (_name, props) => {
    teammates();
    const net = fakeFetch({ '/proc2/contacts': { ok: true } });
    const { events } = await open(props);
    option('u1').click();
    await settle();
    expect(events.change).toEqual([['u1']]);
    expect(net.calls).toEqual([]);
  });

  it('takes modelValue before the contact and logs a failed write', async () => {
    teammates();
    fakeFetch({ '/proc2/contacts': new Error('offline') });
    const { events } = await open({ modelValue: 'u3|u1', contact: { id: 'c1', ow: ['u2'] } });
    option('u1').click();
    await settle();
    expect(events.update).toEqual([['u3']]);
    expect(console.log).toHaveBeenCalledWith('[Owners] owner write failed', expect.stringContaining('offline'));
  });
});
