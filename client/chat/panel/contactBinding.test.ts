import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { contactIdFor, fixContactName, fixContactOptions, looksLikePersonName, webchatLookup } from './binding';
import { createContactBinding, LOADING_DELAY_MS, type BindingEnv } from './contactBinding';
import type { ConversationRow } from '../types';

describe('name fix', () => {
  it.each([
    ['Olivia Hartley', true],
    ['Mary Ann Smith', true],
    ['550e8400-e29b-41d4-a716-446655440000', false],
    ['683972005c75ab2b4176c22a', false],
    ['deadbeefdeadbeef01', false],
    ['+1 (415) 555-1000', false],
    ['415.555.1000', false],
    ['a@b.co', false],
    ['J', false],
    ['Web Chat User', false],
    ['visitor', false],
    ['Signal User', false],
    ['Unknown', false],
  ])('"%s" looks like a person: %s', (name, expected) => {
    expect(looksLikePersonName(name)).toBe(expected);
  });

  it.each([
    ['placeholder pair takes a person name', { f: 'Web Chat', l: 'User' }, 'Olivia Hartley', { f: 'Olivia', l: 'Hartley', n: 'Olivia Hartley' }],
    ['placeholder pair keeps itself for a phone name', { f: 'Web Chat', l: 'User' }, '+14155551000', { f: 'Web Chat', l: 'User' }],
    ['"Website" / "Visitor", any case', { f: 'website', l: 'VISITOR' }, 'Mary Ann Smith', { f: 'Mary', l: 'Ann Smith' }],
    ['empty names', {}, 'Liam Nguyen', { f: 'Liam', l: 'Nguyen' }],
    ['real names are kept', { f: 'Ana', l: '' }, 'Liam Nguyen', { f: 'Ana', l: '' }],
    ['"Visitor" with a last name is a real name', { f: 'Visitor', l: 'Smith' }, 'Liam Nguyen', { f: 'Visitor', l: 'Smith' }],
  ])('%s', (_n, contact, name, expected) => {
    expect(fixContactName(contact, name)).toMatchObject(expected);
  });
});

describe('option fix', () => {
  const fields = [{ n: 'ls', t: 's', o: [{ n: 'New', v: 1 }, { n: 'Contacted', v: 2 }, { n: 'Mr.', v: 'mr' }] }, { n: 'f', t: 't' }];
  it.each([
    ['a value stored as text', { ls: '2' }, 2],
    ['an option name, ignoring case, blanks and full stops', { ls: ' contacted ' }, 2],
    ['name with a full stop', { ls: 'MR' }, 'mr'],
    ['a valid value is kept', { ls: 1 }, 1],
    ['an unknown value is kept', { ls: 'Lost' }, 'Lost'],
  ])('%s', (_n, contact, expected) => {
    expect(fixContactOptions(contact, fields).ls).toBe(expected);
  });
});

describe('contact id and web-chat lookup', () => {
  it.each<[ConversationRow, string]>([
    [{ id: 'c1', x: 'k1' }, 'k1'],
    [{ id: 'c1', x: 't-c1' }, 't-c1'],
    [{ id: 'c1' }, 't-c1'],
  ])('%j → %s', (row, id) => expect(contactIdFor(row)).toBe(id));

  it.each<[ConversationRow, { email: string; phone: string; name: string }]>([
    [{ tc: 'maya@example.com', n: 'Visitor' }, { email: 'maya@example.com', phone: '', name: '' }],
    [{ tc: 'visitor-49d3', e: 'a@b.co', n: 'Ana Lima' }, { email: 'a@b.co', phone: '', name: 'Ana Lima' }],
    [{ tc: '+1 415 555 1000', n: 'Visitor' }, { email: '', phone: '+1 415 555 1000', name: '' }],
    [{ tc: 'visitor-1', p: '/clientfiles/avatars/1234567.png' }, { email: '', phone: '', name: '' }],
  ])('%j', (row, expected) => expect(webchatLookup(row)).toEqual(expected));
});

describe('binding the selected conversation', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function setup() {
    const pending = new Map<string, (c: Record<string, unknown> | null) => void>();
    const env: BindingEnv = {
      getContact: vi.fn((chatId: string) => new Promise<Record<string, unknown> | null>((resolve) => pending.set(chatId, resolve))),
      findContact: vi.fn(async () => ''),
      createWebchatContact: vi.fn(async () => ''),
      fields: () => [],
      touchRow: vi.fn(),
    };
    return { env, pending, binding: createContactBinding(env) };
  }

  it("a late answer for the conversation left behind fills the cache but the panel shows the new one", async () => {
    const { env, pending, binding } = setup();
    const a: ConversationRow = { id: 'A', x: 'ka', n: 'Ann Lee' };
    const b: ConversationRow = { id: 'B', x: 'kb', n: 'Bo Kim' };
    void binding.select(a);
    const shownB = binding.select(b);
    pending.get('B')!({ id: 'kb', f: 'Bo', l: 'Kim' });
    await shownB;
    pending.get('A')!({ id: 'ka', f: 'Ann', l: 'Lee' });
    await vi.runAllTimersAsync();
    expect(binding.crmMini.value).toMatchObject({ id: 'kb' });
    expect(binding.cache.get('ka')).toMatchObject({ f: 'Ann' });
    // Choosing A again shows it from the cache without asking.
    await binding.select(a);
    expect(binding.crmMini.value).toMatchObject({ id: 'ka' });
    expect(env.getContact).toHaveBeenCalledTimes(2);
  });

  it('shares one request per key and shows loading only after 700 ms', async () => {
    const { env, pending, binding } = setup();
    const a: ConversationRow = { id: 'A', x: 'ka' };
    const first = binding.select(a);
    const again = binding.select(a);
    expect(env.getContact).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(LOADING_DELAY_MS - 1);
    expect(binding.loading.value).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(binding.loading.value).toBe(true);
    pending.get('A')!({ id: 'ka', im: '/img/ka.png' });
    await Promise.all([first, again]);
    expect(binding.loading.value).toBe(false);
    expect(a).toMatchObject({ x: 'ka', p: '/img/ka.png', av: true });
  });

  it('a web-chat visitor binds to the contact found by e-mail, else a created one', async () => {
    const { env, binding } = setup();
    env.getContact = vi.fn(async (_c: string, id: string) => (id ? { id, e: 'maya@example.com' } : null));
    env.findContact = vi.fn(async (term: string) => (term === 'maya@example.com' ? 'k-maya' : ''));
    const maya: ConversationRow = { id: 'W1', c: 'w', x: 't-W1', tc: 'maya@example.com', n: 'Visitor' };
    await binding.select(maya);
    expect(maya.x).toBe('k-maya');
    expect(env.createWebchatContact).not.toHaveBeenCalled();

    env.createWebchatContact = vi.fn(async () => 'k-new');
    const other: ConversationRow = { id: 'W2', c: 'w', tc: 'new@example.com', n: 'Visitor' };
    await binding.select(other);
    expect(env.createWebchatContact).toHaveBeenCalledWith({ n: 'Webchat Visitor', e: 'new@example.com', p: '' });
    expect(other.x).toBe('k-new');
    expect(binding.crmMini.value).toMatchObject({ id: 'k-new' });
  });
});

describe('the panel fields', () => {
  it('reads `mini` as places in `input` or as keys', async () => {
    const { readFieldDefs } = await import('./requests');
    const answer = { ok: true, input: [{ n: 'f', l: 'First Name' }, { n: 'cp', l: 'Company' }, { n: 'e', l: 'Email' }], mini: [2, 0, 'cp'] };
    vi.stubGlobal('fetch', vi.fn(async () => new Response(JSON.stringify(answer))));
    try {
      expect((await readFieldDefs()).mini).toEqual(['e', 'f', 'cp']);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
