import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { canEditNote, filterNotes, journalIds, notePreview, relativeTime, sortNotes } from './journal';
import type { JournalNote } from './requests';
import { concernsJournal } from './noteEvents';

const A = '683972005c75ab2b4176c22a';
const B = '6836cf00c159d11cb5ce074d';

describe('the journal contact id', () => {
  it.each([
    ['a real given id', { contactId: A, chat: { x: B } }, A],
    ['a real conversation contact before a short given id', { contactId: 'short', chat: { x: B } }, B],
    ['the contact record id when real', { contact: { id: A }, chat: { x: 't-c1' } }, A],
    ['a given non-hex id', { contactId: 'short' }, 'short'],
    ['the conversation x unless temporary', { chat: { x: 'xx', id: 'c1' } }, 'xx'],
    ['temporary x: the contact record', { chat: { x: 't-c1', id: 'c1' }, contact: { i: 'k' } }, 'k'],
    ['then the conversation cid', { chat: { x: 't-c1', cid: 'cid1', id: 'c1' } }, 'cid1'],
    ['else the conversation id', { chatId: 'c9', chat: { x: 't-c9' } }, 'c9'],
  ])('%s', (_n, props, expected) => {
    expect(journalIds(props).contactId).toBe(expected);
  });
  it('the conversation id is chatId, else the conversation record id', () => {
    expect(journalIds({ chatId: 'c1', chat: { id: 'c2' } }).chatId).toBe('c1');
    expect(journalIds({ chat: { _id: 'c3' } }).chatId).toBe('c3');
  });
});

describe('note order', () => {
  // A zone 14 hours ahead of UTC: notes read as local time would move across midnight.
  const zone = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = 'Pacific/Kiritimati';
  });
  afterAll(() => {
    if (zone === undefined) delete process.env.TZ;
    else process.env.TZ = zone;
  });
  // Near midnight UTC: read as local time in a zone far from UTC the order of these would flip.
  const notes: JournalNote[] = [
    { id: 3, content: 'c', created_at: '2026-03-01 00:10:00' },
    { id: 1, content: 'a', created_at: '2026-02-28 23:50:00Z' },
    { id: 4, content: 'd', created_at: '2026-02-28 10:20:00' },
    { id: 10, content: 'e', created_at: '2026-03-01 00:10:00' },
    { id: 2, content: 'b', created_at: '2026-02-28T23:55:00' },
  ];
  it('sorts by UTC time, then numeric id, either way', () => {
    expect(new Date('2026-03-01T00:10:00').getTimezoneOffset()).toBe(-840);
    expect(sortNotes(notes, 'asc').map((n) => n.id)).toEqual([4, 1, 2, 3, 10]);
    expect(sortNotes(notes, 'desc').map((n) => n.id)).toEqual([10, 3, 2, 1, 4]);
  });
  it('filters on content and author, trimmed and ignoring case', () => {
    const list: JournalNote[] = [
      { id: 1, content: 'Promised a QUOTE', author_name: 'Theo' },
      { id: 2, content: 'shipped', author_name: 'Aggie Brennan' },
    ];
    expect(filterNotes(list, '  quote ').map((n) => n.id)).toEqual([1]);
    expect(filterNotes(list, 'brennan').map((n) => n.id)).toEqual([2]);
    expect(filterNotes(list, '')).toHaveLength(2);
  });
  it('searches a note by what it says now, after its text changed', () => {
    const note: JournalNote = { id: 1, content: 'Quote sent', author_name: 'Ada' };
    expect(filterNotes([note], 'quote')).toEqual([note]);
    note.content = 'Invoice paid';
    expect(filterNotes([note], 'quote')).toEqual([]);
    expect(filterNotes([note], 'invoice')).toEqual([note]);
  });
});

describe('who may change a note', () => {
  const note: JournalNote = { id: 1, content: '', author_id: 'u1', author_name: 'Theo Marchetti' };
  it.each([
    ['the platform grants it', { ...note, can_edit: true }, { id: 'u9' }, {}, true],
    ['an administrator or manager', note, { id: 'u9', is_admin_or_manager: true }, {}, true],
    ['the author by id', note, { id: 'u1' }, {}, true],
    ['the author by display name, any case', note, { id: 'u9', name: 'theo marchetti' }, {}, true],
    ['the author by user name', { ...note, author_name: 'theo@x.test' }, { id: 'u9', username: 'THEO@x.test' }, {}, true],
    ['a super user flag', note, { id: 'u9' }, { su: 1 }, true],
    ['a manager role text', note, { id: 'u9' }, { UROLE: 'Manager' }, true],
    ['role codes "u" and "c" together', note, { id: 'u9' }, { R: ['u', 'c'] }, true],
    ['role code "c" alone', note, { id: 'u9' }, { R: ['c', 't'] }, false],
    ['another agent', note, { id: 'u9', name: 'Aggie' }, {}, false],
    ['no user known', note, null, {}, false],
  ])('%s', (_n, n, user, gvars, expected) => {
    expect(canEditNote(n, user, gvars as never)).toBe(expected);
  });
});

describe('note display', () => {
  it('cuts at 400 characters until expanded', () => {
    const long = 'a'.repeat(401);
    expect(notePreview(long, false)).toBe(`${'a'.repeat(400)}...`);
    expect(notePreview(long, true)).toBe(long);
    expect(notePreview('a'.repeat(400), false)).toBe('a'.repeat(400));
  });
  it.each([
    [30, 'Just now'],
    [60, '1m ago'],
    [3599, '59m ago'],
    [3600, '1h ago'],
    [86_400, 'Yesterday'],
    [3 * 86_400, '3d ago'],
  ])('%s s ago reads %s', (seconds, expected) => {
    const now = Date.UTC(2026, 5, 15, 12);
    expect(relativeTime(now - seconds * 1000, now)).toBe(expected);
  });
});

describe('which added notes reload a journal', () => {
  const shown = { contactId: 'k1', chatId: 'c1' };
  it.each([
    ['same contact', { contactId: 'k1', chatId: '' }, true],
    ['same conversation', { contactId: 'other', chatId: 'c1' }, true],
    ['contact id given as the conversation id', { contactId: 'c1', chatId: '' }, true],
    ['another contact and conversation', { contactId: 'k2', chatId: 'c2' }, false],
    ['nothing named', {}, false],
  ])('%s', (_n, detail, expected) => {
    expect(concernsJournal(detail, shown)).toBe(expected);
  });
  it('a journal without a contact yet reloads on any note', () => {
    expect(concernsJournal({ contactId: 'k9' }, { contactId: '', chatId: '' })).toBe(true);
  });
});
