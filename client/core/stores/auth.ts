// A normalised mirror of the signed-in user and organisation, for pages that
// want named fields rather than the record's several spellings.

import { defineStore } from 'pinia';
import { computed, ref } from 'vue';
import { readAnswer } from '../api/answer';
import {
  isNonEmptyObject,
  isSuperUser as recordIsSuper,
  orgId,
  orgList as recordOrgList,
  orgLogo,
  orgName,
  permissionsOf,
  pick,
  userEmail,
  userId,
  userName,
  type Gvars,
  type OrgEntry,
} from './gvars';

export interface AuthUser {
  UID: string;
  UNAME: string;
  UEMAIL: string;
}

export interface AuthOrg {
  UOS: string;
  ORGNAME: string;
  ORGLOGO: string;
}

const emptyUser = (): AuthUser => ({ UID: '', UNAME: '', UEMAIL: '' });
const emptyOrg = (): AuthOrg => ({ UOS: '', ORGNAME: '', ORGLOGO: '' });

export const useAuthStore = defineStore('auth', () => {
  const user = ref<AuthUser>(emptyUser());
  const currentOrg = ref<AuthOrg>(emptyOrg());
  const orgList = ref<OrgEntry[]>([]);
  const permissions = ref<Record<string, boolean>>({});
  const isSuperUser = ref(false);
  const gvars = ref<Gvars>({});
  const gLoaded = ref(false);

  const currentUser = computed(() => user.value);
  const activeOrg = computed(() => currentOrg.value);
  const isAuthenticated = computed(() => !!(user.value.UID || pick(gvars.value, 'uid', 'u')));
  const orgs = computed(() => orgList.value);
  const isLoaded = computed(() => gLoaded.value);

  function hasPermission(name?: string | null): boolean {
    if (isSuperUser.value || !name) return true;
    return permissions.value[name] === true;
  }
  const canAccess = hasPermission;

  function setGvars(rec: Gvars): void {
    gvars.value = rec;
    gLoaded.value = true;
    user.value = { UID: userId(rec) ?? '', UNAME: userName(rec) ?? '', UEMAIL: userEmail(rec) ?? '' };
    currentOrg.value = { UOS: orgId(rec) ?? '', ORGNAME: orgName(rec) ?? '', ORGLOGO: orgLogo(rec) ?? '' };
    orgList.value = recordOrgList(rec);
    permissions.value = permissionsOf(rec);
    isSuperUser.value = recordIsSuper(rec);
  }

  /** Reloads the record from the older endpoint; the stored record, or null on failure. */
  async function refreshSession(): Promise<Gvars | null> {
    try {
      const res = await fetch('/proc/getvars', { headers: { Accept: 'application/json' } });
      const a = await readAnswer(res);
      if (!a || a.ok === false) throw new Error((a && (a.err || a.msg)) || 'session not valid');
      const rec = (isNonEmptyObject(a.gvars) ? a.gvars : a) as Gvars;
      setGvars(rec);
      return gvars.value;
    } catch (e) {
      console.log('Failed to refresh session:', e);
      return null;
    }
  }

  function clearAuth(): void {
    user.value = emptyUser();
    currentOrg.value = emptyOrg();
    orgList.value = [];
    permissions.value = {};
    isSuperUser.value = false;
    gvars.value = {};
    gLoaded.value = false;
  }

  return {
    user,
    currentOrg,
    orgList,
    permissions,
    isSuperUser,
    gvars,
    gLoaded,
    currentUser,
    activeOrg,
    isAuthenticated,
    orgs,
    isLoaded,
    canAccess,
    hasPermission,
    setGvars,
    refreshSession,
    clearAuth,
  };
});
