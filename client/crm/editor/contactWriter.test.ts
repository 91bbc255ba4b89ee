import { describe, expect, it } from 'vitest';
import { createContactWriter, type WriterEnv } from './contactWriter';
import { newContactForm, type ContactForm } from './contactForm';
import type { WriteResult } from './requests';

const NEW_ID = '6900000000000000000000aa';

/** A platform whose write answers the test releases one by one. */
function harness(form: ContactForm, answer: (id: string, key: string) => WriteResult = (id) => ({ ok: true, answer: id === 'NewContact' ? { ok: true, i: NEW_ID } : { ok: true } })) {
  const writes: string[] = [];
  const pending: Array<() => void> = [];
  const created: Record<string, unknown>[] = [];
  const updated: Array<[string, Record<string, unknown>]> = [];
  const failures: string[] = [];
  const env: WriterEnv = {
    writeField: (id, key, value) => {
      writes.push(`${id} ${key}=${value}`);
      return new Promise((resolve) => pending.push(() => resolve(answer(id, key))));
    },
    notifyFailure: (key, error) => failures.push(`${key}: ${error}`),
    currentUserId: () => 'u1',
    onCreated: (r) => created.push(r),
    onUpdated: (id, patch) => updated.push([id, patch]),
  };
  const writer = createContactWriter(env, () => form);
  /** Answers every write waiting so far, and lets the writer go on. */
  const release = async () => {
    for (let i = 0; i < 20; i++) {
      for (const r of pending.splice(0)) r();
      await new Promise((r) => setTimeout(r, 0));
    }
  };
  return { writer, writes, created, updated, failures, release };
}

describe('contactUpdate on a new contact', () => {
  it('creates it with the first name, then writes the other filled fields with its id', async () => {
    const form = { ...newContactForm(), e: 'jo@x.io', p: ' 4155550101 ', f: 'Jo' };
    const h = harness(form);
    const done = h.writer.contactUpdate('f', 'Jo');
    await h.release();
    await done;
    expect(h.writes).toEqual(['NewContact f=Jo', `${NEW_ID} e=jo@x.io`, `${NEW_ID} p=4155550101`]);
    expect(form.i).toBe(NEW_ID);
    expect(h.created).toEqual([{ id: NEW_ID, da: 9999999999, n: 'Jo', t: [], ow: ['u1'], e: 'jo@x.io', p: '4155550101' }]);
  });

  it('makes one contact of two fast edits: the second waits for the id', async () => {
    const form: ContactForm = { ...newContactForm(), f: 'Jo' };
    const h = harness(form);
    const first = h.writer.contactUpdate('f', 'Jo');
    form.l = 'Bloggs';
    const second = h.writer.contactUpdate('l', 'Bloggs');
    form.e = 'jo@x.io';
    const third = h.writer.contactUpdate('e', 'jo@x.io');
    await new Promise((r) => setTimeout(r, 0));
    expect(h.writes).toEqual(['NewContact f=Jo']);
    await h.release();
    await Promise.all([first, second, third]);
    expect(h.writes.filter((w) => w.startsWith('NewContact'))).toEqual(['NewContact f=Jo']);
    // The fields typed meanwhile are written once each, with the new id.
    expect(h.writes.slice(1).sort()).toEqual([`${NEW_ID} e=jo@x.io`, `${NEW_ID} l=Bloggs`]);
    expect(h.created).toHaveLength(1);
  });

  it('writes a field changed again during the creation with its latest value', async () => {
    const form: ContactForm = { ...newContactForm(), f: 'Jo' };
    const h = harness(form);
    const first = h.writer.contactUpdate('f', 'Jo');
    form.f = 'Joe';
    const second = h.writer.contactUpdate('f', 'Joe');
    await h.release();
    await Promise.all([first, second]);
    expect(h.writes).toEqual(['NewContact f=Jo', `${NEW_ID} f=Joe`]);
  });

  it('sends nothing while the new contact has neither first nor last name', async () => {
    const form = { ...newContactForm(), cp: 'Acme', p: '4155550101' };
    const h = harness(form);
    await h.writer.contactUpdate('p', '4155550101');
    expect(h.writes).toEqual([]);
    expect(form.i).toBe('NewContact');
  });

  it('keeps the form unsaved and reports a failed creation; the next named change creates it with every field', async () => {
    const form: ContactForm = { ...newContactForm(), f: 'Jo' };
    let fail = true;
    const h = harness(form, (id) => (fail ? { ok: false, error: 'HTTP 500' } : { ok: true, answer: id === 'NewContact' ? { i: NEW_ID } : {} }));
    const first = h.writer.contactUpdate('f', 'Jo');
    await h.release();
    await first;
    expect(h.failures).toEqual(['f: HTTP 500']);
    expect(form.i).toBe('NewContact');
    fail = false;
    form.l = 'Bloggs';
    const again = h.writer.contactUpdate('l', 'Bloggs');
    await h.release();
    await again;
    expect(h.writes).toEqual(['NewContact f=Jo', 'NewContact l=Bloggs', `${NEW_ID} f=Jo`]);
    expect(h.created).toHaveLength(1);
  });

  it('counts an answer without the new id as a failure', async () => {
    const form: ContactForm = { ...newContactForm(), f: 'Jo' };
    const h = harness(form, () => ({ ok: true, answer: { ok: true } }));
    const p = h.writer.contactUpdate('f', 'Jo');
    await h.release();
    await p;
    expect(h.failures).toHaveLength(1);
    expect(h.created).toEqual([]);
  });
});

describe('contactUpdate on a saved contact', () => {
  const saved = 'aaaaaaaaaaaaaaaaaaaaaaaa';

  it('writes a company-only contact\'s phone change', async () => {
    const form: ContactForm = { i: saved, cp: 'Acme', p: '4155550199' };
    const h = harness(form);
    const p = h.writer.contactUpdate('p', ' 4155550199 ');
    await h.release();
    await p;
    expect(h.writes).toEqual([`${saved} p=4155550199`]);
    expect(h.updated).toEqual([[saved, { p: '4155550199' }]]);
    expect(h.failures).toEqual([]);
  });

  it.each([
    ['network', { ok: false, error: 'Network error' } as WriteResult],
    ['HTTP error', { ok: false, error: 'HTTP 500' } as WriteResult],
    ['ok false', { ok: false, error: 'Refused' } as WriteResult],
  ])('reports a %s failure and leaves the list and the form as typed', async (_name, result) => {
    const form: ContactForm = { i: saved, f: 'Jo', e: 'new@x.io' };
    const h = harness(form, () => result);
    const p = h.writer.contactUpdate('e', 'new@x.io');
    await h.release();
    await p;
    expect(h.failures).toHaveLength(1);
    expect(h.updated).toEqual([]);
    expect(form.e).toBe('new@x.io');
  });

  it('renames the listed contact from first and last name, and writes a drop-down\'s option value', async () => {
    const form: ContactForm = { i: saved, f: 'Jo', l: 'Bloggs', ls: { label: 'Hot', value: 'h' } };
    const h = harness(form);
    const a = h.writer.contactUpdate('l', 'Bloggs');
    const b = h.writer.contactUpdate('ls', form.ls);
    await h.release();
    await Promise.all([a, b]);
    expect(h.writes).toEqual([`${saved} l=Bloggs`, `${saved} ls=h`]);
    expect(h.updated).toEqual([[saved, { n: 'Jo Bloggs' }]]);
  });
});

describe('updateTags', () => {
  const saved = 'aaaaaaaaaaaaaaaaaaaaaaaa';

  it('sends nothing for a contact not yet saved', async () => {
    const h = harness(newContactForm());
    expect(await h.writer.updateTags(['tg1'])).toBeNull();
    expect(h.writes).toEqual([]);
  });

  it('joins ids with "||", creating typed names when it can', async () => {
    const h = harness({ i: saved });
    const made: string[] = [];
    const writer = createContactWriter(
      {
        writeField: async (id, key, value) => {
          h.writes.push(`${id} ${key}=${value}`);
          return { ok: true, answer: { ok: true } };
        },
        notifyFailure: () => undefined,
        currentUserId: () => 'u1',
        onCreated: () => undefined,
        onUpdated: () => undefined,
        createTag: async (name) => {
          made.push(name);
          return 'tg9';
        },
      },
      () => ({ i: saved }),
    );
    const got = await writer.updateTags([{ i: 'tg1', n: 'VIP' }, { id: 'rec2' }, 7, { n: 'Brand new' }]);
    expect(made).toEqual(['Brand new']);
    expect(got).toEqual(['tg1', 'rec2', '7', 'tg9']);
    expect(h.writes).toEqual([`${saved} t=tg1||rec2||7||tg9`]);
  });

  it('skips typed names without a way to create tags, and sends nothing when no id is left', async () => {
    const h = harness({ i: saved });
    const p = h.writer.updateTags([{ n: 'Unknown' }]);
    await h.release();
    expect(await p).toBeNull();
    expect(h.writes).toEqual([]);
  });

  it('clears the tags when the picker is emptied', async () => {
    const h = harness({ i: saved });
    const p = h.writer.updateTags([]);
    await h.release();
    expect(await p).toEqual([]);
    expect(h.writes).toEqual([`${saved} t=`]);
  });
});
