import { describe, expect, test } from 'vitest';
import type { Gvars } from '../core/stores/gvars';
import { ACCESS_RESTRICTED, crmRoles, EXPORT_REQUIRED, ORG_TIMELINE_REQUIRED, resolveTab, SALES_MODE_REQUIRED, TAB_IDS, type TabId } from './tabs';

const USERS: Record<string, Gvars> = {
  agent: { R: ['c', 't'] },
  sales: { R: ['c', 'sm'] },
  restricted: { R: ['c', 'sm'], CRM_OWN_ONLY: true },
  manager: { R: ['u', 'coa'] },
  admin: { R: ['a'] },
  operator: { R: ['c'], SU: true },
};

// For each user, what each tab asked for opens: the tab itself, or "fallback/reason".
const S = SALES_MODE_REQUIRED;
const TABLE: Record<string, Partial<Record<TabId, string>>> = {
  agent: { pipeline: `contacts/${S}`, 'daily-todo': `contacts/${S}`, timeline: `contacts/${S}`, 'org-timeline': `contacts/${ORG_TIMELINE_REQUIRED}`, export: `contacts/${EXPORT_REQUIRED}` },
  sales: { 'org-timeline': `timeline/${ORG_TIMELINE_REQUIRED}`, export: `contacts/${EXPORT_REQUIRED}` },
  restricted: { 'org-timeline': `timeline/${ACCESS_RESTRICTED}`, duplicates: `contacts/${ACCESS_RESTRICTED}`, export: `contacts/${ACCESS_RESTRICTED}` },
  manager: { pipeline: `contacts/${S}`, 'daily-todo': `contacts/${S}`, timeline: `contacts/${S}`, 'org-timeline': 'org-timeline' },
  admin: {},
  operator: { pipeline: `contacts/${S}`, 'daily-todo': `contacts/${S}`, timeline: `contacts/${S}` },
};

describe('tab access', () => {
  test.each(Object.keys(USERS))('%s', (who) => {
    const roles = crmRoles(USERS[who]);
    for (const tab of TAB_IDS) {
      const { tab: opened, reason } = resolveTab(tab, roles);
      const got = reason ? `${opened}/${reason}` : opened;
      expect(got, `${who} asking for ${tab}`).toBe(TABLE[who][tab] ?? tab);
    }
  });
});
