import { describe, expect, test } from 'vitest';
import { contactFrameEffect } from './liveUpdates';

const ORG = 'org1';
const NOW = 1_760_000_000;
const effect = (f: unknown) => contactFrameEffect(f, ORG, NOW);

describe('contact frames', () => {
  test('a created contact becomes a list record with id, name and date filled in', () => {
    expect(effect({ type: 'contact_created', os: ORG, contact: { id: 'c1', f: 'Ann', l: 'Lee', p: '141', x: 'kept' } })).toEqual({
      kind: 'created',
      record: { id: 'c1', i: 'c1', n: 'Ann Lee', p: '141', p2: undefined, e: undefined, da: NOW, f: 'Ann', l: 'Lee', x: 'kept' },
    });
    const named = effect({ a: 'contact_created', contact: { i: 'c2', n: 'Bo', da: 5 } });
    expect(named).toMatchObject({ kind: 'created', record: { id: 'c2', n: 'Bo', da: 5 } });
    expect(effect({ ty: 'contact_created', contact: { id: 'c3' } })).toMatchObject({ record: { n: 'No name' } });
  });

  test.each<[string, unknown, unknown]>([
    ['owners from ow as a list', { type: 'contact_updated', id: 'c1', k: 'ow', ow: ['u1', 'u2'] }, { kind: 'updated', id: 'c1', patch: { ow: ['u1', 'u2'] } }],
    ['owners from v as a list', { type: 'contact_updated', id: 'c1', k: 'ow', v: ['u3'] }, { kind: 'updated', id: 'c1', patch: { ow: ['u3'] } }],
    ['owners not given as a list: only a re-read', { type: 'contact_updated', id: 'c1', k: 'ow', v: 'u1,u2' }, { kind: 'reload' }],
    ['another key sets its value', { action: 'contact_updated', i: 'c1', k: 'p', v: '141' }, { kind: 'updated', id: 'c1', patch: { p: '141' } }],
    ['a merge re-reads', { type: 'contacts_merged', action: 'reload_chats', primaryId: 'a', secondaryId: 'b' }, { kind: 'reload' }],
    ['reload_chats re-reads', { a: 'reload_chats' }, { kind: 'reload' }],
    ['type wins over action', { type: 'message', action: 'contact_created', contact: { id: 'c1' } }, null],
  ])('%s', (_n, frame, want) => {
    expect(effect(frame)).toEqual(want);
  });

  test.each<[string, unknown]>([
    ['another organisation', { type: 'contact_created', os: 'org2', contact: { id: 'c1' } }],
    ['another organisation, merge', { type: 'contacts_merged', os: 'org2' }],
    ['no contact', { type: 'contact_created', os: ORG, id: 'c1' }],
    ['a contact that is a list', { type: 'contact_created', contact: [{ id: 'c1' }] }],
    ['a contact without an id', { type: 'contact_created', contact: { n: 'Ann' } }],
    ['not an object', 'contact_created'],
    ['null', null],
  ])('dropped: %s', (_n, frame) => {
    expect(effect(frame)).toBeNull();
  });
});
