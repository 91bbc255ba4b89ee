import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeFetch, settle, type FakeAnswer } from '../../core/stores/fake-fetch';
import { builtInRoles } from './roles';
import { newMember } from './members';
import { isAvatarFile, useTeam, type TeamEnv } from './useTeam';

const ADMIN_RECORD = { UID: 'me', OS: 'org1', role: 'admin', R: ['a'] };
const MANAGER_RECORD = { UID: 'me', OS: 'org1', role: 'manager', R: ['u', 'c'] };
const INBOXES = [
  { id: 'i1', n: 'Main' },
  { id: 'i2', n: 'Sales' },
];
const PEOPLE = [
  { id: 'me', nf: 'Ada', nl: 'L', e: 'ada@x.test', role: 'admin', r: ['a'], iga: ['i1'] },
  { id: 'p2', nf: 'Bo', nl: 'K', e: 'bo@x.test', role: 'night', r: ['c', 'i'], iga: ['i1'] },
];
const NIGHT = { id: 'night', name: 'Night Agent', description: '', permissions: ['c', 'i'], inboxes: [], color: 'primary', icon: 'security', isSystem: false };

function memoryStorage(initial: Record<string, string> = {}) {
  const data = { ...initial };
  return { data, getItem: (k: string) => data[k] ?? null, setItem: (k: string, v: string) => void (data[k] = v) };
}

function setUp(routes: Record<string, FakeAnswer>, record: Record<string, unknown> = ADMIN_RECORD, stored: Record<string, string> = {}) {
  const platform = fakeFetch({ '/proc2/process?a=r&aa=roles': [], ...routes });
  const notices: [string, string][] = [];
  const informed: [string, string][] = [];
  const storage = memoryStorage(stored);
  const env: TeamEnv = {
    fetch: (...a) => globalThis.fetch(...a),
    notify: (type, message) => notices.push([type, message]),
    confirm: vi.fn(async () => true),
    inform: (title, message) => informed.push([title, message]),
    record: () => record,
    inboxes: () => INBOXES,
    storage,
    goToSignIn: vi.fn(),
    refreshOwnAvatar: vi.fn(),
    t: (s) => s,
  };
  return { platform, notices, informed, storage, env, team: useTeam(env) };
}

/** The fields of the multipart writes to the platform, in order. */
const writes = (platform: ReturnType<typeof fakeFetch>) =>
  platform.calls.filter((c) => c.init.method === 'POST').map((c) => Object.fromEntries((c.init.body as FormData).entries()));

afterEach(() => vi.unstubAllGlobals());

describe('loading', () => {
  it('a stored role named Night Agent loads as Night Specialist, is saved back, and members show it', async () => {
    const { team, platform, storage } = setUp({
      '/proc2/process?a=r&aa=org_roles': [],
      '/proc2/process?a=r&aa=u': PEOPLE,
      '/proc2/process': { ok: true },
    }, ADMIN_RECORD, { quillmere_roles_org1: JSON.stringify([NIGHT]) });
    await team.load();
    expect(team.roles.value.find((r) => r.id === 'night')?.name).toBe('Night Specialist');
    expect(team.members.value.map((m) => m.roleDisplay)).toEqual(['Full Access Admin (Custom)', 'Night Specialist']);
    const [saved] = writes(platform);
    expect(saved).toMatchObject({ doAction1: 'cu', doAction2: 'roles' });
    expect(JSON.parse(String(saved.roles)).map((r: { name: string }) => r.name)).toContain('Night Specialist');
    expect(JSON.parse(storage.data.quillmere_roles_org1)).toHaveLength(7);
  });

  it('without any stored or platform list the built-in roles are used and nothing is written', async () => {
    const { team, platform } = setUp({ '/proc2/process?a=r&aa=org_roles': new Error('offline'), '/proc2/process?a=r&aa=u': [] });
    await team.load();
    expect(team.roles.value.map((r) => r.id)).toEqual(['admin', 'manager', 'sales', 'agent', 'billing', 'campaign']);
    expect(writes(platform)).toEqual([]);
  });

  it('a role list the platform refuses stays on the device with a negative notice', async () => {
    const { team, notices, storage } = setUp({
      '/proc2/process?a=r&aa=org_roles': [NIGHT],
      '/proc2/process?a=r&aa=u': [],
      '/proc2/process': { ok: false, err: 'Roles are locked' },
    });
    await team.load();
    expect(notices).toEqual([['negative', 'The roles were not saved on the platform and are kept on this device only. Roles are locked']]);
    expect(storage.data.quillmere_roles_org1).toContain('Night Specialist');
  });

  it.each([
    [{ ok: false, err: 'Not signed in' }],
    ['<html>error</html>'],
    [new Error('offline')],
  ])('a user list that cannot be read (%j) goes to sign-in', async (answer) => {
    const { team, env } = setUp({ '/proc2/process?a=r&aa=org_roles': [], '/proc2/process?a=r&aa=u': answer });
    await team.load();
    expect(env.goToSignIn).toHaveBeenCalledTimes(1);
  });
});

describe('saving members', () => {
  const base = { '/proc2/process?a=r&aa=org_roles': [], '/proc2/process?a=r&aa=u': PEOPLE };
  const rosa = () => ({ ...newMember(builtInRoles(), ['i1', 'i2'], true), nf: 'Rosa', nl: 'D', e: 'rosa@x.test' });

  it.each([
    [{ ok: true, replace: { _id: 'n1' } }, ['Teammate invite sent', 'An email invite link was sent to rosa@x.test']],
    [{ ok: true, replace: { _id: 'n1' }, existing: true }, ['Teammate added to team', 'This person already has an account and can sign in with it to reach your organization.']],
  ])('a new member answered %j is listed under the platform id and confirmed', async (answer, confirmation) => {
    const { team, informed, platform } = setUp({ ...base, '/proc2/process': answer });
    await team.load();
    const out = await team.saveMember(rosa());
    expect(out.saved).toBe(true);
    expect(team.members.value.find((m) => m.nf === 'Rosa')?.id).toBe('n1');
    expect(informed).toEqual([confirmation]);
    expect(writes(platform)[0]).toMatchObject({ doAction2: 'u', role: 'agent', r: 'c,ct,t,co', iga: 'i1,i2' });
  });

  it('a refused save shows the platform\'s error and takes the change back', async () => {
    const { team, notices } = setUp({ ...base, '/proc2/process': { ok: false, err: 'Seat limit reached' } });
    await team.load();
    const before = team.members.value.map((m) => ({ ...m }));
    const bo = { ...team.members.value[1], nf: 'Bob' };
    expect((await team.saveMember(bo)).saved).toBe(false);
    expect(await team.saveMember(rosa())).toMatchObject({ saved: false });
    expect(team.members.value).toEqual(before);
    expect(notices).toEqual([['negative', 'Seat limit reached'], ['negative', 'Seat limit reached']]);
  });

  it('a manager cannot give "b": the code is dropped before anything is sent', async () => {
    const { team, platform } = setUp({ ...base, '/proc2/process': { ok: true, replace: { _id: 'n2' } } }, MANAGER_RECORD);
    await team.load();
    await team.saveMember({ ...rosa(), r: ['c', 'b'], overridePerms: true });
    expect(writes(platform)[0].r).toBe('c');
  });

  it('an administrator cannot take "a" from their own account', async () => {
    const { team, notices, platform } = setUp({ ...base, '/proc2/process': { ok: true } });
    await team.load();
    const me = { ...team.members.value[0], r: ['c'], role: 'agent' };
    expect((await team.saveMember(me)).saved).toBe(false);
    expect(notices).toEqual([['negative', 'You cannot remove your own administrator access.']]);
    expect(writes(platform)).toEqual([]);
  });
});

describe('roles tab', () => {
  it('deleting a role confirms with the member count and saves its members as Support Specialists', async () => {
    const { team, env, platform } = setUp({
      '/proc2/process?a=r&aa=org_roles': [...builtInRoles(), NIGHT],
      '/proc2/process?a=r&aa=u': PEOPLE,
      '/proc2/process': { ok: true },
    });
    await team.load();
    const night = team.roles.value.find((r) => r.id === 'night')!;
    await team.deleteRole(night);
    expect(env.confirm).toHaveBeenCalledWith(
      'There are 1 team member(s) assigned to this role. Deleting it will reassign them to Support Specialist. Continue?',
    );
    const posted = writes(platform).filter((f) => f.doAction2 === 'u');
    expect(posted).toEqual([expect.objectContaining({ _id: 'p2', role: 'agent', r: 'c,ct,t,co', overridePerms: 'false' })]);
    expect(team.members.value[1].roleDisplay).toBe('Support Specialist');
    expect(team.roles.value.some((r) => r.id === 'night')).toBe(false);
  });

  it('system roles are never deleted; editing a role re-posts the members who follow it', async () => {
    const { team, notices, platform } = setUp({
      '/proc2/process?a=r&aa=org_roles': [...builtInRoles(), NIGHT],
      '/proc2/process?a=r&aa=u': [...PEOPLE, { id: 'p3', nf: 'Cy', nl: 'Z', e: 'c@x.test', role: 'night', r: ['c'], overridePerms: true }],
      '/proc2/process': { ok: true },
    });
    await team.load();
    await team.deleteRole(team.roles.value[0]);
    expect(notices).toEqual([['negative', 'System default roles cannot be deleted.']]);
    const night = team.roles.value.find((r) => r.id === 'night')!;
    expect(await team.saveRole({ ...night, permissions: ['c', 'co'] })).toBe(true);
    const posted = writes(platform).filter((f) => f.doAction2 === 'u');
    expect(posted.map((f) => [f._id, f.r])).toEqual([['p2', 'c,co']]);
  });
});

describe('avatars', () => {
  const upload = async (answer: FakeAnswer, userId = 'p2') => {
    const s = setUp({ '/proc2/process': answer });
    await s.team.avatarCropped(userId, new Blob(['png'], { type: 'image/png' }));
    return s;
  };

  it.each([
    ['ok', () => new Response('{"ok":true}', { status: 200 }), 'positive', 'Profile picture updated successfully!'],
    ['413', () => new Response('', { status: 413 }), 'negative', 'File too large (25MB max)'],
    ['a refusal', () => new Response('{"ok":false,"err":"Nope"}', { status: 403 }), 'negative', 'Nope'],
    ['a bare 500', () => new Response('oops', { status: 500 }), 'negative', 'Upload error: 500'],
    ['a network failure', () => new Error('offline'), 'negative', 'Upload error. Please try again.'],
  ])('an upload answered with %s: %s "%s"', async (_label, answer, type, message) => {
    const { notices, platform } = await upload(answer);
    expect(notices).toEqual([['info', 'Uploading avatar...'], [type, message]]);
    const call = platform.callsTo('/proc2/process')[0];
    expect(new Headers(call.init.headers).get('X_FILENAME')).toBe('avatar.png');
    const body = call.init.body as FormData;
    expect([body.get('a'), body.get('id'), (body.get('file') as File).name]).toEqual(['ua', 'p2', 'avatar.png']);
  });

  it('an own upload refreshes the signed-in user\'s pictures; a new member\'s picture waits for the id', async () => {
    const own = await upload({ ok: true }, 'me');
    expect(own.env.refreshOwnAvatar).toHaveBeenCalledTimes(1);
    const s = setUp({ '/proc2/process?a=r&aa=org_roles': [], '/proc2/process?a=r&aa=u': [], '/proc2/process': { ok: true, replace: { _id: 'n9' } } });
    await s.team.load();
    await s.team.avatarCropped('', new Blob(['png'], { type: 'image/png' }));
    expect(s.notices).toEqual([['info', 'Avatar selected. It will be saved when the user is created.']]);
    expect(s.platform.callsTo('/proc2/process').filter((c) => c.init.method === 'POST')).toHaveLength(0);
    await s.team.saveMember({ ...newMember(builtInRoles(), ['i1'], true), nf: 'N', nl: 'M', e: 'n@x.test' });
    await settle();
    const uploads = writes(s.platform).filter((f) => f.a === 'ua');
    expect(uploads.map((f) => f.id)).toEqual(['n9']);
  });

  it.each([
    [{ name: 'me.JPG', type: 'image/jpeg' }, true],
    [{ name: 'me.webp', type: 'image/webp' }, true],
    [{ name: 'me.heic', type: 'image/heic' }, false],
    [{ name: 'me.png', type: 'text/plain' }, false],
    [{ name: 'png', type: 'image/png' }, false],
  ])('%j may become an avatar: %s', (file, ok) => {
    expect(isAvatarFile(file)).toBe(ok);
  });
});
