import { describe, expect, it } from 'vitest';
import {
  assignableRoles,
  builtInRoles,
  chooseRoleSource,
  codeOverridden,
  inferRole,
  isOverridden,
  isTeamAdministrator,
  newRole,
  normalizeRoles,
  permissionInfo,
  roleDisplay,
  roleInboxesText,
  roleSaveError,
  selectableCodes,
  type Role,
} from './roles';

const roles = builtInRoles();
const role = (id: string) => roles.find((r) => r.id === id) as Role;
const ids = (list: Role[]) => list.map((r) => r.id);

describe('loading roles', () => {
  it.each([
    ['Billing Agent', 'Billing Specialist'],
    ['Campaign Specialist', 'Marketing Specialist'],
    ['Marketing', 'Marketing Specialist'],
    ['Marketing Agent', 'Marketing Specialist'],
    ['Night Agent', 'Night Specialist'],
    ['Agents Lead', 'Agents Lead'],
    ['Travel Agency', 'Travel Agency'],
  ])('a stored role named %s loads as %s and the list is saved back', (stored, shown) => {
    const input = [...builtInRoles(), { id: 'x1', name: stored, permissions: ['b'], inboxes: [] }];
    const { roles: out, changed } = normalizeRoles(input);
    expect(out.find((r) => r.id === 'x1')?.name).toBe(shown);
    expect(changed).toBe(stored !== shown);
  });

  it('appends missing built-in roles, gives every role an inbox list and "sm" to sales and admin', () => {
    const { roles: out, changed } = normalizeRoles([
      { id: 'sales', name: 'Sales Agent', permissions: ['c', 'coa'] },
      { id: 'admin', name: 'Full Access Admin', permissions: ['a'], inboxes: ['i1'] },
      { id: 'night', name: 'Night shift', permissions: ['c'], inboxes: [] },
      { name: 'no id' },
    ]);
    expect(changed).toBe(true);
    expect(ids(out)).toEqual(['sales', 'admin', 'night', 'manager', 'agent', 'billing', 'campaign']);
    expect(out[0]).toMatchObject({ name: 'Sales Specialist', permissions: ['c', 'coa', 'sm'], inboxes: [] });
    expect(out[1]).toMatchObject({ permissions: ['a', 'sm'], inboxes: ['i1'] });
  });

  it('leaves a complete list unchanged, so nothing is saved back', () => {
    expect(normalizeRoles(builtInRoles())).toEqual({ roles: builtInRoles(), changed: false });
  });

  it.each([
    [[{ id: 'p' }], [{ id: 's' }], 'platform'],
    [[], [{ id: 's' }], 'stored'],
    [null, [{ id: 's' }], 'stored'],
    [[], [], 'built-in'],
    [{ ok: false }, 'garbage', 'built-in'],
  ])('prefers the platform, then the stored copy, then the built-in roles (%j, %j)', (platform, stored, source) => {
    expect(chooseRoleSource(platform, stored).source).toBe(source);
  });
});

describe('roles of members', () => {
  it.each([
    [['a', 'c'], 'admin'],
    [['u', 'c'], 'manager'],
    [['u'], 'admin'],
    [['c', 'coa'], 'sales'],
    [['c', 'sm'], 'sales'],
    [['c', 'ct', 't', 'co'], 'agent'],
    [['b', 'i'], 'billing'],
    [['i', 'co'], 'campaign'],
    [['co'], 'admin'],
    // A user without codes is read as an administrator, as the platform's old accounts are.
    [[], 'admin'],
  ])('codes %j give the role %s', (codes, expected) => {
    expect(inferRole(codes)).toBe(expected);
  });

  it.each([
    [['c', 'ct', 't', 'co'], 'agent', false],
    [['co', 't', 'ct', 'c'], 'agent', false],
    [['c', 'ct', 't', 'co', 'sm'], 'agent', true],
    [['c', 'ct', 't'], 'agent', true],
    [['c', 'c', 't', 'co'], 'agent', true],
    [['c'], 'gone', true],
  ])('codes %j against role %s are overridden: %s', (codes, id, expected) => {
    expect(isOverridden(codes, roles.find((r) => r.id === id))).toBe(expected);
  });

  it.each([
    [{ role: 'agent', r: ['c', 'ct', 't', 'co'], overridePerms: false }, 'Support Specialist'],
    [{ role: 'agent', r: ['c', 'ct', 't', 'co', 'sm'], overridePerms: true }, 'Support Specialist (Custom) • Sales'],
    [{ role: 'manager', r: ['a'], overridePerms: true }, 'Manager (Custom) • Sales'],
    [{ role: 'sales', r: ['c', 'sm'], overridePerms: true }, 'Sales Specialist (Custom)'],
    [{ role: 'admin', r: ['a'], overridePerms: false }, 'Full Access Admin'],
    [{ role: 'gone', r: ['c'], overridePerms: true }, 'Custom (Custom)'],
  ])('%j shows as %s', (user, text) => {
    expect(roleDisplay(user, roles)).toBe(text);
  });

  it('a role grants every code when it holds "a"; a code is overridden where role and user disagree', () => {
    expect(codeOverridden(role('admin'), ['c'], 'b')).toBe(true);
    expect(codeOverridden(role('agent'), ['c'], 'c')).toBe(false);
    expect(codeOverridden(role('agent'), ['c', 'sm'], 'sm')).toBe(true);
    expect(codeOverridden(role('agent'), [], 'co')).toBe(true);
  });
});

describe('who may do what', () => {
  it.each([
    [{ su: true }, true],
    [{ isSuper: 1 }, true],
    [{ is_super: 'true' }, true],
    [{ role: 'admin' }, true],
    [{ UROLE: 'Admin' }, true],
    [{ R: ['c', 'a'] }, true],
    [{ r: ['su'] }, true],
    [{ role: 'manager', R: ['u', 'c'] }, false],
    [{ su: false, R: 'a' }, false],
    [{}, false],
  ])('%j is an administrator: %s', (g, expected) => {
    expect(isTeamAdministrator(g)).toBe(expected);
  });

  it('non-administrators may assign no admin, billing or "a"/"b" role, nor select those codes', () => {
    const custom: Role = { ...newRole(1, () => 0), id: 'r1', name: 'Payments', permissions: ['c', 'b'] };
    const list = [...roles, custom];
    expect(ids(assignableRoles(list, false))).toEqual(['manager', 'sales', 'agent', 'campaign']);
    expect(ids(assignableRoles(list, true))).toEqual(ids(list));
    expect(selectableCodes(false)).not.toContain('a');
    expect(selectableCodes(false)).not.toContain('b');
    expect(selectableCodes(true)).toHaveLength(11);
  });

  it.each([
    [{ name: ' ' }, true, 'Please provide a name for the role.'],
    [{ name: 'Finance', permissions: ['b'] }, false, 'Only administrators can configure roles with Admin or Billing privileges.'],
    [{ name: 'Finance', permissions: ['b'] }, true, null],
    [{ name: 'Helpers', permissions: ['c'] }, false, null],
  ])('saving role %j as administrator=%s: %s', (patch, admin, error) => {
    expect(roleSaveError({ ...newRole(), ...patch }, admin)).toBe(error);
  });
});

describe('the roles tab', () => {
  it('a new role has a time-based id, chat, contacts and inboxes, every inbox, primary colour', () => {
    const r = newRole(36 ** 3, () => 0.5);
    expect(r).toMatchObject({ id: 'role_1000iiii', permissions: ['c', 'co', 't'], inboxes: [], color: 'primary', icon: 'security', isSystem: false });
  });

  it.each([
    [[], 3, 'All Inboxes'],
    [['a', 'b', 'c'], 3, 'All Inboxes'],
    [['a'], 3, '1 / 3'],
  ])('inboxes %j of %i read %s', (inboxes, total, text) => {
    expect(roleInboxesText({ ...newRole(), inboxes }, total, (s) => s)).toBe(text);
  });

  it('codes outside the catalogue show themselves with the check icon', () => {
    expect(permissionInfo('coa').name).toBe('Contacts Admin');
    expect(permissionInfo('zz')).toEqual({ code: 'zz', name: 'zz', description: '', icon: 'check' });
  });
});
