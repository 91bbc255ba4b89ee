import { describe, expect, it } from 'vitest';
import { builtInRoles, type Role } from './roles';
import {
  LAST_INBOX,
  NEED_INBOX,
  NOT_ADMIN_CODE,
  NOT_ADMIN_ROLE,
  checkSave,
  chooseRole,
  memberFormData,
  memberInitials,
  membersMovedToAgent,
  mergeReplace,
  newMember,
  readMember,
  searchMembers,
  setOverride,
  setSalesMode,
  toggleCode,
  toggleInbox,
  type Member,
} from './members';

const roles = builtInRoles();
const role = (id: string) => roles.find((r) => r.id === id) as Role;
const INBOXES = ['i1', 'i2', 'i3'];
const member = (raw: Record<string, unknown>) => readMember({ id: 'u1', nf: 'Ann', nl: 'Lee', e: 'ann@x.test', ...raw }, roles, INBOXES);

describe('reading members', () => {
  it.each([
    [{ r: 'c,ct,t,co' }, { role: 'agent', r: ['c', 'ct', 't', 'co'], overridePerms: false, roleDisplay: 'Support Specialist' }],
    [{ role: 'agent', r: ['c', 'ct', 't', 'co', 'sm'] }, { overridePerms: true, roleDisplay: 'Support Specialist (Custom) • Sales' }],
    // No codes at all: an administrator, shown and saved as Full Access Admin.
    [{}, { role: 'admin', r: ['a'], overridePerms: true, roleDisplay: 'Full Access Admin (Custom)' }],
    [{ role: 'agent', r: ['c'], overridePerms: 'false' }, { overridePerms: false, roleDisplay: 'Support Specialist' }],
    [{ _id: 'u9', id: undefined, r: ['b'], iga: [] }, { id: 'u9', role: 'billing', iga: [] }],
    [{ r: ['c'], iga: 'i2' }, { iga: ['i2'] }],
    [{ r: ['c'], iga: [] }, { iga: INBOXES }],
    [{ r: ['c'], ne: false, nm: 'false', a: 0 }, { ne: false, nm: false, a: false }],
    [{ r: ['c'] }, { ne: true, nm: true, a: true }],
  ])('%j reads as %j', (raw, expected) => {
    expect(member(raw)).toMatchObject(expected);
  });
});

describe('the member form', () => {
  it('a new member is an active, notified Support Specialist with every inbox', () => {
    expect(newMember(roles, INBOXES, true)).toMatchObject({ id: '', a: true, ne: true, nm: true, role: 'agent', r: ['c', 'ct', 't', 'co'], iga: INBOXES });
    const noAgent = roles.filter((r) => r.id !== 'agent');
    expect(newMember(noAgent, INBOXES, true).role).toBe('admin');
    expect(newMember(noAgent, INBOXES, false).role).toBe('manager');
  });

  it('choosing a role takes its codes and inboxes and ends the override; non-administrators cannot choose admin or billing', () => {
    const form = { ...member({ role: 'agent', r: ['c', 'sm'] }), iga: ['i1'] };
    const scoped = { ...role('sales'), inboxes: ['i2'] };
    expect(chooseRole(form, scoped, INBOXES, false).form).toMatchObject({ role: 'sales', r: scoped.permissions, overridePerms: false, iga: ['i2'] });
    expect(chooseRole(form, role('manager'), INBOXES, false).form.iga).toEqual(INBOXES);
    for (const id of ['admin', 'billing']) expect(chooseRole(form, role(id), INBOXES, false)).toEqual({ form, error: NOT_ADMIN_ROLE });
    expect(chooseRole(form, role('billing'), INBOXES, true).form.r).toEqual(['b']);
  });

  it('codes change only while overriding, "a" and "b" only for administrators; turning the override off resets to the role', () => {
    const form = member({ role: 'agent', r: ['c', 'ct', 't', 'co'] });
    expect(toggleCode(form, 'i', true).form).toBe(form);
    const over = setOverride(form, true, roles, INBOXES);
    expect(toggleCode(over, 'i', false).form.r).toEqual(['c', 'ct', 't', 'co', 'i']);
    expect(toggleCode(over, 'c', false).form.r).toEqual(['ct', 't', 'co']);
    expect(toggleCode(over, 'b', false)).toEqual({ form: over, error: NOT_ADMIN_CODE });
    expect(toggleCode(over, 'b', true).form.r).toContain('b');
    const changed = { ...toggleCode(over, 'i', false).form, iga: ['i1'] };
    expect(setOverride(changed, false, roles, INBOXES)).toMatchObject({ overridePerms: false, r: role('agent').permissions, iga: INBOXES });
  });

  it.each([
    ['agent', ['c'], true, ['c', 'sm'], true],
    ['sales', ['c', 'sm'], false, ['c'], true],
    ['sales', ['c'], true, ['c', 'sm'], false],
  ])('Sales Mode on a %s with %j set to %s gives %j, overridden %s', (roleId, r, on, codes, overridden) => {
    const form = { ...member({ role: roleId, r }), overridePerms: false };
    expect(setSalesMode(form, on, roles)).toMatchObject({ r: codes, overridePerms: overridden });
  });

  it('a member with chat access keeps one inbox; others may have none', () => {
    const chat = { ...member({ r: ['c'] }), iga: ['i1'] };
    expect(toggleInbox(chat, 'i1')).toEqual({ form: chat, error: LAST_INBOX });
    expect(toggleInbox(chat, 'i2').form.iga).toEqual(['i1', 'i2']);
    const billing = { ...member({ r: ['b'] }), iga: ['i1'] };
    expect(toggleInbox(billing, 'i1').form.iga).toEqual([]);
  });
});

describe('saving a member', () => {
  it('the names and the e-mail are required', () => {
    expect(checkSave({ ...newMember(roles, INBOXES, true), nf: ' ', e: '' }, roles, INBOXES, [], true)).toEqual({ missing: ['nf', 'nl', 'e'] });
  });

  it.each([
    // editor is admin, form role and codes -> saved role and codes
    [false, 'billing', ['b', 'c'], 'agent', ['c']],
    [false, 'admin', ['a'], 'agent', ['c', 'ct', 't', 'co']],
    [false, 'manager', ['u', 'b', 'c'], 'manager', ['u', 'c']],
    [true, 'billing', ['b', 'c'], 'billing', ['b', 'c']],
    [true, 'manager', [], 'manager', role('manager').permissions],
    [true, 'gone', [], 'gone', ['a']],
    [false, 'gone', [], 'gone', ['c', 'ct', 't', 'co']],
  ])('administrator %s saving role %s with %j stores %s with %j', (admin, roleId, r, savedRole, savedCodes) => {
    const form: Member = { ...newMember(roles, INBOXES, true), nf: 'A', nl: 'B', e: 'a@b.test', role: roleId, r };
    const out = checkSave(form, roles, INBOXES, [], admin);
    expect(out.member).toMatchObject({ role: savedRole, r: savedCodes });
  });

  it.each([
    [['i1', 'i2'], [], ['i9'], ['i1', 'i2']],
    [[], ['i1'], ['i9'], ['i1']],
    [[], [], ['i9'], ['i9']],
  ])('a member with chat access and inboxes %j (all %j, record %j) is saved with %j', (iga, all, record, saved) => {
    const form: Member = { ...newMember(roles, all, true), nf: 'A', nl: 'B', e: 'a@b.test', iga };
    expect(checkSave(form, roles, all, record, true).member?.iga).toEqual(saved);
  });

  it('without any inbox to give, a member with chat access is refused', () => {
    const form: Member = { ...newMember(roles, [], true), nf: 'A', nl: 'B', e: 'a@b.test', iga: [] };
    expect(checkSave(form, roles, [], [], true)).toEqual({ missing: [], error: NEED_INBOX });
  });

  it('sends the plain fields, then the lists comma-joined and the flags as words', () => {
    const m = { ...member({ role: 'agent', r: ['c', 'co'], iga: ['i1', 'i2'], u: 'ann', m: '+1555' }), roleDisplay: 'x', ll: 5 };
    const fd = memberFormData(m);
    expect([...fd.entries()]).toEqual([
      ['doAction1', 'cu'],
      ['doAction2', 'u'],
      ['_id', 'u1'],
      ['u', 'ann'],
      ['nf', 'Ann'],
      ['nl', 'Lee'],
      ['e', 'ann@x.test'],
      ['m', '+1555'],
      ['a', 'true'],
      ['iga', 'i1,i2'],
      ['r', 'c,co'],
      ['role', 'agent'],
      ['overridePerms', 'true'],
      ['ne', 'true'],
      ['nm', 'true'],
    ]);
    expect(memberFormData({ ...m, id: '' }).has('_id')).toBe(false);
  });

  it('merges the platform\'s replacement fields, its _id becoming the id', () => {
    const m = { ...member({ r: ['c'] }), id: '' };
    const merged = mergeReplace(m, { _id: 'new1', u: 'ann.lee', r: 'c,sm' }, roles, INBOXES);
    expect(merged).toMatchObject({ id: 'new1', u: 'ann.lee', r: ['c', 'sm'] });
    expect('_id' in merged).toBe(false);
  });
});

describe('the member list', () => {
  const list = [
    member({ id: 'u1', nf: 'Ann', nl: 'Lee', u: 'alee', r: ['c'], m: '+14155550100' }),
    member({ id: 'u2', nf: 'Bo', nl: 'Ström', e: 'bo@shop.test', r: ['b'] }),
  ];
  it.each([
    ['', ['u1', 'u2']],
    ['ANN', ['u1']],
    ['ström', ['u2']],
    ['SHOP.test', ['u2']],
    ['alee', ['u1']],
    ['billing coord', ['u2']],
    ['5550100', ['u1']],
    ['nobody', []],
  ])('search %j finds %j', (q, found) => {
    expect(searchMembers(list, q).map((m) => m.id)).toEqual(found);
  });

  it.each([
    [{ nf: 'ann', nl: 'lee', u: 'x' }, 'AL'],
    [{ nf: 'ann', nl: '', u: 'x' }, 'A'],
    [{ nf: '', nl: 'lee', u: 'xavier' }, 'X'],
    [{ nf: '', nl: '', u: '' }, '?'],
  ])('%j has the initials %s', (m, initials) => {
    expect(memberInitials(m)).toBe(initials);
  });

  it('members of a deleted role become Support Specialists; overridden members keep their codes', () => {
    const night: Role = { ...role('agent'), id: 'night', name: 'Night', permissions: ['c', 'i'] };
    const all = [...roles, night];
    const people = [
      readMember({ id: 'n1', nf: 'A', role: 'night', r: ['c', 'i'] }, all, INBOXES),
      readMember({ id: 'n2', nf: 'B', role: 'night', r: ['c', 'sm'] }, all, INBOXES),
      readMember({ id: 'n3', nf: 'C', role: 'agent', r: ['c'] }, all, INBOXES),
    ];
    const moved = membersMovedToAgent(people, 'night', all);
    expect(moved.map((m) => [m.id, m.role, m.r, m.overridePerms])).toEqual([
      ['n1', 'agent', role('agent').permissions, false],
      ['n2', 'agent', ['c', 'sm'], true],
    ]);
  });
});
