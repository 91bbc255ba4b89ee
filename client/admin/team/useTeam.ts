// The team page's state and actions as a function of its environment (the
// request function, notices, dialogs, the signed-in user's record, storage),
// so the member and role rules run in tests without a page.

import { computed, ref } from 'vue';
import { answerError, readAnswer, type PlatformAnswer } from '../../core/api/answer';
import {
  chooseRoleSource,
  copyRole,
  holdsAdminCodes,
  isTeamAdministrator,
  newRole,
  normalizeRoles,
  readRoles,
  roleSaveError,
  type Role,
} from './roles';
import {
  checkSave,
  editMember,
  memberFormData,
  membersFollowingRole,
  membersMovedToAgent,
  mergeReplace,
  readMembers,
  withDisplays,
  type InboxOption,
  type Member,
  type SaveCheck,
} from './members';

export type NoticeType = 'positive' | 'negative' | 'warning' | 'info';

export interface TeamEnv {
  fetch: typeof fetch;
  notify: (type: NoticeType, message: string) => void;
  /** a confirmation; resolves true when the user confirms */
  confirm: (message: string) => Promise<boolean>;
  /** a dialog with a title, a message and one button */
  inform: (title: string, message: string) => void;
  /** the signed-in user's global variables record */
  record: () => Record<string, unknown>;
  /** inboxes members may be given */
  inboxes: () => InboxOption[];
  storage: Pick<Storage, 'getItem' | 'setItem'>;
  /** the user list cannot be read: back to sign-in */
  goToSignIn: () => void;
  /** the navigation and profile pictures of the signed-in user load again */
  refreshOwnAvatar: () => void;
  t: (text: string) => string;
}

const json = { Accept: 'application/json' };
const ERROR_ORDER = ['err', 'error', 'msg'] as const;
export const MEMBERS_PATH = '/proc2/process?a=r&aa=u';
export const PLATFORM_ROLES_PATH = '/proc2/process?a=r&aa=roles';
export const ORG_ROLES_PATH = '/proc2/process?a=r&aa=org_roles';
export const WRITE_PATH = '/proc2/process';
export const deletePath = (id: string) => '/proc2/users?a=d&i=' + encodeURIComponent(id);

const IMAGE_EXTENSIONS = ['jpg', 'jpeg', 'png', 'gif', 'tif', 'tiff', 'svg', 'webp', 'bmp'];

/** Whether a chosen file may become an avatar: an image type with a known extension. */
export function isAvatarFile(file: { name: string; type: string }): boolean {
  const ext = file.name.toLowerCase().split('.').pop() ?? '';
  return file.type.startsWith('image/') && file.name.includes('.') && IMAGE_EXTENSIONS.includes(ext);
}

/** Local storage key of the organisation's configured roles. */
export function rolesKey(record: Record<string, unknown>): string {
  const org = [record.OS, record.UOS].find((v) => typeof v === 'string' && v !== '');
  return 'quillmere_roles_' + (org ?? 'default');
}

async function getList(env: TeamEnv, path: string): Promise<unknown> {
  const res = await env.fetch(path, { headers: json });
  if (!res.ok) throw new Error(`HTTP ${res.status}`);
  return JSON.parse(await res.text()) as unknown;
}

export function useTeam(env: TeamEnv) {
  const members = ref<Member[]>([]);
  const roles = ref<Role[]>([]);
  /** the platform's own role list: kept, not otherwise used */
  const platformRoles = ref<unknown>(null);
  const loading = ref(false);
  const saving = ref(false);
  /** a cropped picture waiting for a new member's id */
  const pendingAvatar = ref<Blob | null>(null);

  const admin = computed(() => isTeamAdministrator(env.record()));
  const ownId = computed(() => String(env.record().UID ?? env.record().uid ?? ''));
  const inboxIds = () => env.inboxes().map((i) => i.id);
  const recordInboxes = () => {
    const v = env.record().IGA;
    return Array.isArray(v) ? v.map(String) : [];
  };

  // ---- roles ------------------------------------------------------------------------------------

  function readStoredRoles(): unknown {
    try {
      return JSON.parse(env.storage.getItem(rolesKey(env.record())) ?? 'null') as unknown;
    } catch {
      return null;
    }
  }

  async function loadRoles(): Promise<void> {
    const stored = readStoredRoles();
    let platform: unknown = null;
    try {
      platform = await getList(env, ORG_ROLES_PATH);
    } catch (e) {
      console.log('[Team] organisation roles could not be read:', e);
    }
    getList(env, PLATFORM_ROLES_PATH).then(
      (v) => (platformRoles.value = v),
      () => undefined,
    );
    const { source, list } = chooseRoleSource(platform, stored);
    if (source === 'built-in') {
      roles.value = readRoles(list);
    } else {
      const out = normalizeRoles(list);
      roles.value = out.roles;
      if (out.changed) await persistRoles();
    }
    members.value = withDisplays(members.value, roles.value);
  }

  /** Writes the local copy and posts the list; says so when the platform did not store it. */
  async function persistRoles(): Promise<boolean> {
    if (!admin.value) {
      console.log('Unauthorized attempt to save configured roles.');
      env.notify('negative', env.t('Role changes were kept on this device only: only administrators can save roles.'));
      return false;
    }
    try {
      env.storage.setItem(rolesKey(env.record()), JSON.stringify(roles.value));
    } catch {
      /* storage full or blocked: the platform copy still counts */
    }
    let answer: PlatformAnswer | null = null;
    try {
      const fd = new FormData();
      fd.append('doAction1', 'cu');
      fd.append('doAction2', 'roles');
      fd.append('roles', JSON.stringify(roles.value));
      answer = await readAnswer(await env.fetch(WRITE_PATH, { method: 'POST', body: fd, headers: json }));
    } catch (e) {
      console.log('Failed to persist roles on server:', e);
    }
    if (answer?.ok === true) return true;
    if (answer) console.log('Failed to persist roles on server:', answerError(answer, '', ERROR_ORDER));
    // The next load prefers the platform's list, so the change would quietly go away: say so.
    const why = answerError(answer, '', ERROR_ORDER);
    env.notify('negative', env.t('The roles were not saved on the platform and are kept on this device only.') + (why ? ' ' + why : ''));
    return false;
  }

  // ---- members ----------------------------------------------------------------------------------

  async function loadMembers(): Promise<void> {
    let list: Member[] | null = null;
    try {
      list = readMembers(await getList(env, MEMBERS_PATH), roles.value, inboxIds());
    } catch {
      list = null;
    }
    if (!list) {
      env.goToSignIn();
      return;
    }
    members.value = list;
  }

  async function load(): Promise<void> {
    loading.value = true;
    try {
      await loadRoles();
      await loadMembers();
    } finally {
      loading.value = false;
    }
  }

  /** Posts one member; the answer, or null when nothing readable came back. */
  async function postMember(m: Member): Promise<PlatformAnswer | null> {
    try {
      return await readAnswer(await env.fetch(WRITE_PATH, { method: 'POST', body: memberFormData(m), headers: json }));
    } catch {
      return null;
    }
  }

  /**
   * Saves the member form. The list shows the change at once and takes it
   * back when the platform refuses. Returns the checks' outcome, so the form
   * can mark required fields; `saved` is true once the platform stored it.
   */
  async function saveMember(form: Member): Promise<SaveCheck & { saved: boolean }> {
    const check = checkSave(form, roles.value, inboxIds(), recordInboxes(), admin.value);
    if (check.error) env.notify('negative', env.t(check.error));
    if (!check.member) return { ...check, saved: false };
    if (saving.value) return { ...check, saved: false };
    const m = check.member;
    if (m.id && m.id === ownId.value && isTeamAdministrator(env.record()) && !m.r.includes('a')) {
      env.notify('negative', env.t('You cannot remove your own administrator access.'));
      return { ...check, saved: false };
    }
    saving.value = true;
    const before = members.value;
    members.value = m.id ? before.map((x) => (x.id === m.id ? m : x)) : [...before, m];
    try {
      const answer = await postMember(m);
      if (answer?.ok !== true) {
        members.value = before;
        env.notify('negative', answerError(answer, '', ERROR_ORDER) || env.t('Unable to save the teammate. Please try again.'));
        return { ...check, saved: false };
      }
      const saved = mergeReplace(m, answer.replace, roles.value, inboxIds());
      members.value = m.id ? before.map((x) => (x.id === m.id ? saved : x)) : [...before, saved];
      if (pendingAvatar.value && saved.id) {
        const pic = pendingAvatar.value;
        pendingAvatar.value = null;
        await uploadAvatar(saved.id, pic);
      }
      if (!m.id) {
        if (answer.existing === true) {
          env.inform(
            env.t('Teammate added to team'),
            env.t('This person already has an account and can sign in with it to reach your organization.'),
          );
        } else {
          env.inform(env.t('Teammate invite sent'), `${env.t('An email invite link was sent to')} ${m.e}`);
        }
      }
      void loadMembers();
      return { ...check, saved: true };
    } finally {
      saving.value = false;
    }
  }

  async function deleteMember(id: string): Promise<void> {
    if (id === ownId.value) {
      env.notify('negative', env.t('You cannot delete your own account.'));
      return;
    }
    if (!(await env.confirm(env.t('Are you sure you want to delete this teammate?')))) return;
    let answer: PlatformAnswer | null = null;
    try {
      answer = await readAnswer(await env.fetch(deletePath(id), { headers: json }));
    } catch {
      answer = null;
    }
    if (answer?.ok === true) {
      members.value = members.value.filter((m) => m.id !== id);
      void loadMembers();
    } else {
      env.notify('negative', answerError(answer, '', ERROR_ORDER) || env.t('Unable to delete the teammate. Please try again.'));
    }
  }

  // ---- avatars ----------------------------------------------------------------------------------

  async function uploadAvatar(userId: string, picture: Blob): Promise<boolean> {
    env.notify('info', env.t('Uploading avatar...'));
    try {
      const fd = new FormData();
      fd.append('file', new File([picture], 'avatar.png', { type: picture.type || 'image/png' }));
      fd.append('a', 'ua');
      fd.append('id', userId);
      const res = await env.fetch(WRITE_PATH, { method: 'POST', body: fd, headers: { ...json, X_FILENAME: 'avatar.png' } });
      const answer = await readAnswer(res);
      if (res.status === 413) {
        env.notify('negative', env.t('File too large (25MB max)'));
        return false;
      }
      if (!res.ok || answer?.ok === false) {
        env.notify('negative', answerError(answer, '', ERROR_ORDER) || `${env.t('Upload error:')} ${res.status}`);
        return false;
      }
      env.notify('positive', env.t('Profile picture updated successfully!'));
      if (userId === ownId.value) env.refreshOwnAvatar();
      return true;
    } catch {
      env.notify('negative', env.t('Upload error. Please try again.'));
      return false;
    }
  }

  /** A cropped picture for the member in the form: uploaded now, or held until a new member has an id. */
  async function avatarCropped(userId: string, picture: Blob): Promise<void> {
    if (userId) {
      await uploadAvatar(userId, picture);
      return;
    }
    pendingAvatar.value = picture;
    env.notify('info', env.t('Avatar selected. It will be saved when the user is created.'));
  }

  // ---- roles tab --------------------------------------------------------------------------------

  /** Saves members after a role change; each failure is said, the rest go on. */
  async function postMembers(list: Member[]): Promise<void> {
    for (const m of list) {
      const answer = await postMember(m);
      if (answer?.ok === true) {
        members.value = members.value.map((x) => (x.id === m.id ? { ...m, roleDisplay: x.roleDisplay } : x));
      } else {
        env.notify('negative', `${m.nf} ${m.nl}: ` + (answerError(answer, '', ERROR_ORDER) || env.t('Unable to save the teammate. Please try again.')));
      }
    }
    members.value = withDisplays(members.value, roles.value);
  }

  /** Saves a new or edited role; members who follow it take its codes. False when refused. */
  async function saveRole(role: Role): Promise<boolean> {
    const error = roleSaveError(role, admin.value);
    if (error) {
      env.notify('negative', env.t(error));
      return false;
    }
    const saved = copyRole({ ...role, name: role.name.trim() });
    const exists = roles.value.some((r) => r.id === saved.id);
    roles.value = exists ? roles.value.map((r) => (r.id === saved.id ? saved : r)) : [...roles.value, saved];
    await persistRoles();
    if (exists) await postMembers(membersFollowingRole(members.value, saved));
    members.value = withDisplays(members.value, roles.value);
    return true;
  }

  async function duplicateRole(role: Role): Promise<void> {
    if (!admin.value && holdsAdminCodes(role)) {
      env.notify('negative', env.t('Only administrators can configure roles with Admin or Billing privileges.'));
      return;
    }
    const copy: Role = { ...copyRole(role), id: newRole().id, name: role.name + ' (Copy)', isSystem: false };
    roles.value = [...roles.value, copy];
    await persistRoles();
  }

  async function deleteRole(role: Role): Promise<void> {
    if (role.isSystem) {
      env.notify('negative', env.t('System default roles cannot be deleted.'));
      return;
    }
    const holders = members.value.filter((m) => m.role === role.id);
    const message = holders.length
      ? `${env.t('There are')} ${holders.length} ${env.t('team member(s) assigned to this role. Deleting it will reassign them to Support Specialist. Continue?')}`
      : env.t("Are you sure you want to delete the role '") + role.name + "'?";
    if (!(await env.confirm(message))) return;
    const moved = membersMovedToAgent(members.value, role.id, roles.value);
    roles.value = roles.value.filter((r) => r.id !== role.id);
    members.value = members.value.map((m) => moved.find((x) => x.id === m.id) ?? m);
    await persistRoles();
    // The moved members are stored on the platform too, so a reload shows them as Support Specialists.
    await postMembers(moved);
  }

  return {
    members,
    roles,
    platformRoles,
    loading,
    saving,
    pendingAvatar,
    admin,
    ownId,
    load,
    loadRoles,
    loadMembers,
    saveMember,
    deleteMember,
    uploadAvatar,
    avatarCropped,
    saveRole,
    duplicateRole,
    deleteRole,
    editMember,
  };
}
