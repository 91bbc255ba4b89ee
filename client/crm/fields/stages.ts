// The pipeline's stage list as the organisation keeps it: a local copy per
// organisation and the platform's user setting. The stages mirror the options
// of the contact field `ls`.

import { readAnswer } from '../../core/api';
import { ACTIVE_ORG_KEY } from '../../core/stores/global';
import { orgId, type Gvars } from '../../core/stores/gvars';
import { DEFAULT_STAGE_TITLES } from './schema';
import { accepted } from './requests';

export interface CrmStage {
  id: string;
  value: number;
  title: string;
  order: number;
}

export const STAGES_KEY_PREFIX = 'quillmere_crm_stages_';

/** s1 "New" … s4 "Closed". */
export const defaultStages = (): CrmStage[] => DEFAULT_STAGE_TITLES.map((title, i) => ({ id: 's' + (i + 1), value: i + 1, title, order: i }));

/** The organisation the local copies are kept for: the record's, else the last known one, else "default". */
export function activeOrgKey(g: Gvars): string {
  const fromRecord = orgId(g);
  if (fromRecord) return String(fromRecord);
  try {
    return localStorage.getItem(ACTIVE_ORG_KEY) || 'default';
  } catch {
    return 'default';
  }
}

/** Orders become positions and empty titles "Stage " + position. */
export function normaliseStages(stages: readonly CrmStage[]): CrmStage[] {
  return stages.map((s, i) => ({ ...s, order: i, title: String(s.title ?? '').trim() || 'Stage ' + (i + 1) }));
}

export interface SaveStagesEnv {
  org: string;
  /** Publishes the list to the rest of the page (the global store's `crmStages`). */
  publish: (stages: CrmStage[]) => void;
  fetch?: typeof fetch;
}

/**
 * Stores the stage list locally and on the platform. The local copy and the
 * page's list change at once; the result says whether the platform took it.
 */
export async function saveCrmStages(stages: readonly CrmStage[], env: SaveStagesEnv): Promise<boolean> {
  const list = normaliseStages(stages);
  env.publish(list);
  try {
    localStorage.setItem(STAGES_KEY_PREFIX + env.org, JSON.stringify(list));
  } catch {
    /* storage full or disabled: the platform's copy still holds */
  }
  try {
    const res = await (env.fetch ?? globalThis.fetch)('/proc2/usersettings?a=crm_stages', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
      body: JSON.stringify({ crm_stages: list }),
    });
    return accepted(res, await readAnswer(res));
  } catch (e) {
    console.log('[CRM] saving the stage list failed:', e);
    return false;
  }
}
