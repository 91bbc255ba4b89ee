import { describe, expect, it } from 'vitest';
import {
  canExportContacts,
  isAdmin,
  isAdminOrManager,
  isBillingOrAdmin,
  isCampaignOrAdmin,
  isCrmOwnOnly,
  isManager,
  isOperator,
  isSalesMode,
  isSuperUser,
  type Gvars,
} from './gvars';

describe('role tests', () => {
  const cases: [string, Gvars, [boolean, boolean, boolean, boolean, boolean]][] = [
    // name, record, [super, admin, admin-or-manager, billing-or-admin, campaign-or-admin]
    ['no roles', { UID: '1' }, [false, false, false, false, false]],
    ['role code a', { R: ['a'] }, [false, true, true, true, true]],
    ['role code u (manager)', { R: ['u'] }, [false, false, true, false, false]],
    ['role code b', { r: ['b'] }, [false, false, false, true, false]],
    ['role code i', { R: 'i' }, [false, false, false, false, true]],
    ['R wins over r', { R: ['u'], r: ['a'] }, [false, false, true, false, false]],
    ['role word admin', { role: 'admin' }, [false, true, true, true, true]],
    ['UROLE admin', { UROLE: 'Admin' }, [false, true, true, true, true]],
    ['role word billing', { role: 'billing' }, [false, false, false, true, false]],
    ['role word campaign', { role: 'campaign' }, [false, false, false, false, true]],
    ['super flag', { isSuperUser: true }, [true, true, true, true, true]],
    ['super flag as 1', { SU: 1 }, [true, true, true, true, true]],
    ['super code in roles', { roles: ['super'] }, [true, true, true, true, true]],
    ['su in r behind R', { R: ['u'], r: ['su'] }, [true, true, true, true, true]],
    ['role word su', { UROLE: 'su' }, [true, true, true, true, true]],
    ['a in roles is not a role code', { roles: ['a'] }, [false, false, false, false, false]],
  ];
  it.each(cases)('%s', (_name, rec, want) => {
    expect([isSuperUser(rec), isAdmin(rec), isAdminOrManager(rec), isBillingOrAdmin(rec), isCampaignOrAdmin(rec)]).toEqual(want);
  });
});

describe('CRM role tests', () => {
  const cases: [string, Gvars, [boolean, boolean, boolean, boolean, boolean]][] = [
    // name, record, [sales mode, manager, operator, own records only, may export]
    ['no roles', { UID: '1' }, [false, false, false, false, false]],
    ['sales mode code', { R: ['c', 'sm'] }, [true, false, false, false, false]],
    ['administrator code is sales mode and may export', { R: 'a' }, [true, false, false, false, true]],
    ['manager code', { R: ['u'] }, [false, true, false, false, false]],
    ['export codes', { R: ['export'] }, [false, false, false, false, true]],
    ['contact-admin code', { r: ['coa'] }, [false, false, false, false, true]],
    ['role word admin may export', { role: 'admin' }, [false, false, false, false, true]],
    ['SU operator', { SU: true }, [false, false, true, false, true]],
    ['IS_SUPERUSER as text', { IS_SUPERUSER: 'true' }, [false, false, true, false, true]],
    ['SU false', { SU: false, IS_SUPERUSER: false }, [false, false, false, false, false]],
    ['restricted by the explicit field', { R: ['sm', 'a'], CRM_OWN_ONLY: true }, [true, false, false, true, false]],
    ['restricted flag as 1', { CRM_OWN_ONLY: 1 }, [false, false, false, true, false]],
    ['no role code means restricted', { R: ['own', 'r', 'restricted'], CRM_OWN_ONLY: false }, [false, false, false, false, false]],
  ];
  it.each(cases)('%s', (_name, rec, want) => {
    expect([isSalesMode(rec), isManager(rec), isOperator(rec), isCrmOwnOnly(rec), canExportContacts(rec)]).toEqual(want);
  });
});
