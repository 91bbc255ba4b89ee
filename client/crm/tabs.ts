// The CRM page's tabs, their create buttons and who may open them.

import { canExportContacts, isAdmin, isCrmOwnOnly, isManager, isOperator, isSalesMode, type Gvars } from '../core/stores/gvars';

export const TAB_IDS = ['contacts', 'pipeline', 'daily-todo', 'timeline', 'org-timeline', 'duplicates', 'fields', 'tags', 'import', 'export'] as const;
export type TabId = (typeof TAB_IDS)[number];

export interface TabInfo {
  id: TabId;
  label: string;
  /** The create button's label and its link name, when the tab has one. */
  create?: { label: string; link: string };
}

export const TABS: readonly TabInfo[] = [
  { id: 'contacts', label: 'Contacts', create: { label: 'Create Contact', link: 'newContact' } },
  { id: 'pipeline', label: 'Lead Pipeline', create: { label: 'Add Lead', link: 'addLead' } },
  { id: 'daily-todo', label: 'Daily ToDo', create: { label: 'Create ToDo', link: 'createToDo' } },
  { id: 'timeline', label: 'Timeline' },
  { id: 'org-timeline', label: 'Org Timeline' },
  { id: 'duplicates', label: 'Merge Duplicates' },
  { id: 'fields', label: 'Fields', create: { label: 'Create Field', link: 'newField' } },
  { id: 'tags', label: 'Tags', create: { label: 'Create Tag', link: 'newTag' } },
  { id: 'import', label: 'Import' },
  { id: 'export', label: 'Export' },
];

/** The sales views: the four tabs of the pipeline side. */
export const SALES_TABS: readonly TabId[] = ['pipeline', 'daily-todo', 'timeline', 'org-timeline'];
/** Tabs without the top search (switching to them clears it). */
export const NO_SEARCH_TABS: readonly TabId[] = ['import', 'export', 'duplicates', ...SALES_TABS];

export const isTabId = (v: unknown): v is TabId => typeof v === 'string' && (TAB_IDS as readonly string[]).includes(v);

export const SALES_MODE_REQUIRED = "Requires 'Sales Mode' permission. Turn on in Team & Roles or user permissions.";
export const ACCESS_RESTRICTED = 'Access restricted.';
export const ORG_TIMELINE_REQUIRED = 'Org Timeline requires Admin, Manager, or Super User permission.';
export const EXPORT_REQUIRED = 'Requires Administrator or CRM Export permission.';

export interface CrmRoles {
  sales: boolean;
  ownOnly: boolean;
  /** Administrator, manager or operator. */
  staffLead: boolean;
  canExport: boolean;
}

export function crmRoles(g: Gvars): CrmRoles {
  return {
    sales: isSalesMode(g),
    ownOnly: isCrmOwnOnly(g),
    staffLead: isAdmin(g) || isManager(g) || isOperator(g),
    canExport: canExportContacts(g),
  };
}

/** Why a tab is locked for these roles ("" when it may open). */
export function lockReason(tab: TabId, r: CrmRoles): string {
  switch (tab) {
    case 'pipeline':
    case 'daily-todo':
    case 'timeline':
      return r.sales ? '' : SALES_MODE_REQUIRED;
    case 'org-timeline':
      if (r.ownOnly) return ACCESS_RESTRICTED;
      return r.staffLead ? '' : ORG_TIMELINE_REQUIRED;
    case 'duplicates':
      return r.ownOnly ? ACCESS_RESTRICTED : '';
    case 'export':
      if (r.ownOnly) return ACCESS_RESTRICTED;
      return r.canExport ? '' : EXPORT_REQUIRED;
    default:
      return '';
  }
}

/**
 * The tab a request for `tab` opens, and the reason when it was not allowed:
 * the org timeline falls back to the timeline, everything else to the contacts.
 */
export function resolveTab(tab: TabId, r: CrmRoles): { tab: TabId; reason: string } {
  const reason = lockReason(tab, r);
  if (!reason) return { tab, reason: '' };
  const fallback: TabId = tab === 'org-timeline' && !lockReason('timeline', r) ? 'timeline' : 'contacts';
  return { tab: fallback, reason };
}
