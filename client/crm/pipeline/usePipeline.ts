// Wires the board to the page: the organisation, the stage list (read from the
// contact form on mount and whenever the organisation changes), the stored
// lead list, the contacts store and the platform calls.

import { computed, ref, watch } from 'vue';
import { Notify } from 'quasar';
import { useGlobalStore } from '../../core/stores/global';
import { isCrmOwnOnly, userId } from '../../core/stores/gvars';
import { w } from '../../core/i18n';
import { useContactsStore, type ContactRecord } from '../contactsStore';
import { readSchema, saveSchema } from '../fields/requests';
import { defaultStages, saveCrmStages } from '../fields/stages';
import { createBoard } from './board';
import {
  getActiveOrgKey,
  getLeadAddedTimestamp,
  LEGACY_STAGES_KEY,
  loadDeletedLeadIds,
  loadStoredLeads,
  logOutreach,
  pipelineAdminOnlyKey,
  saveDeletedLeadIds,
  saveStoredLeads,
  stagesKey,
} from './cadence';
import { buildBoardLeads, sampleLeads, type Lead } from './leads';
import { addJournalNote, createTag, saveAdminOnly, sendText, updateStage, writeField } from './requests';
import { adminOnlySetting, deriveStages, isPipelineAdmin, mayCustomiseStages, moveStage, schemaWithStages, type CrmStage } from './stages';

const readLocal = (key: string): string | null => {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
};
const writeLocal = (key: string, value: string) => {
  try {
    localStorage.setItem(key, value);
  } catch {
    /* storage off: the record and the platform keep the setting */
  }
};

export function usePipeline(emit: { contactUpdated: (id: string) => void; pipelineUpdated: () => void }) {
  const global = useGlobalStore();
  const store = useContactsStore();
  const org = computed(() => getActiveOrgKey(undefined, global.gvars));
  const me = computed(() => String(userId(global.gvars) ?? ''));
  const admin = computed(() => isPipelineAdmin(global.gvars));
  const ownOnly = computed(() => isCrmOwnOnly(global.gvars));
  const stages = ref<CrmStage[]>(defaultStages());
  const adminOnly = ref(true);
  const canCustomise = computed(() => mayCustomiseStages(admin.value, adminOnly.value));
  const samples = ref(false);
  let removed = new Set<string>();

  const notify = (type: 'positive' | 'negative' | 'warning' | 'info', message: string, undo?: () => void) =>
    Notify.create({
      type,
      message,
      position: 'top',
      timeout: undo ? 6000 : type === 'negative' ? 6000 : 2500,
      actions: undo ? [{ label: w('Undo'), color: 'white', handler: undo, 'data-testid': 'lead-undo' } as never] : undefined,
    });

  const board = createBoard({
    org: () => org.value,
    me: () => me.value,
    now: () => Date.now(),
    t: w,
    stages: () => stages.value,
    notify,
    writeField,
    updateStage,
    deleteContact: (id) => store.deleteContact(id),
    sendText,
    addNote: addJournalNote,
    tags: () => global.GET_TAGS as { i?: string; n?: string }[],
    createTag: async (name) => {
      const id = await createTag(name);
      if (id) void global.readTags();
      return id;
    },
    patchContact: (id, patch) => void store.patchContact(id, patch as ContactRecord),
    logOutreach: (id, entry) => void logOutreach(id, { ...entry, timestamp: Date.now() }, org.value),
    saveLeads: (list) => {
      // The built-in samples are shown, never stored.
      const ok = saveStoredLeads(
        list.filter((l) => !l.sample),
        org.value,
      );
      emit.pipelineUpdated();
      return ok;
    },
    saveRemoved: (ids) => saveDeletedLeadIds(ids, org.value),
    removed: () => removed,
    changed: (id) => emit.contactUpdated(id),
  });

  /** Builds the board's leads from the contacts and the stored list. */
  function rebuild(): void {
    removed = loadDeletedLeadIds(org.value);
    const stored = loadStoredLeads(org.value);
    const contacts = store.contacts;
    if (!stored.length && !removed.size && !contacts.length && !store.loading) {
      samples.value = true;
      board.leads.value = sampleLeads(org.value, stages.value, Date.now());
      return;
    }
    samples.value = false;
    const now = Date.now();
    board.commit(buildBoardLeads({ contacts, stored, removed, stages: stages.value, org: org.value, entryTime: (c) => getLeadAddedTimestamp(c, now) }));
  }

  const publish = (list: CrmStage[]) => {
    stages.value = list;
    global.crmStages = list;
  };

  /** Reads the stage list from the contact form, else the stored copies. */
  async function loadStages(): Promise<void> {
    adminOnly.value = adminOnlySetting(global.gvars, readLocal(pipelineAdminOnlyKey(org.value)));
    const schema = await readSchema();
    const d = deriveStages(schema?.input ?? null, [global.crmStages, global.gvars.crm_stages, readLocal(stagesKey(org.value)), readLocal(LEGACY_STAGES_KEY)]);
    if (d.action === 'store' || (d.action === 'save-defaults' && admin.value)) {
      if (d.resetField && schema) await saveSchema(schemaWithStages(schema, d.stages));
      void saveCrmStages(d.stages, { org: org.value, publish });
    } else publish(d.stages);
  }

  /** Saves a new stage list through the contact form and the stage setting. */
  async function saveStages(list: CrmStage[]): Promise<boolean> {
    const schema = await readSchema();
    if (!schema) {
      notify('negative', w('The pipeline stages could not be saved'));
      return false;
    }
    const saved = await saveSchema(schemaWithStages(schema, list));
    const stored = await saveCrmStages(list, { org: org.value, publish });
    if (!saved.ok || !stored) notify('negative', w('The pipeline stages could not be saved') + (saved.ok ? '' : ': ' + saved.message));
    return saved.ok && stored;
  }

  /** Moves a stage header (a button step, or a drag onto another position). */
  async function reorderStage(from: number, to: number, how: 'left' | 'right' | 'drag'): Promise<void> {
    if (!canCustomise.value) {
      notify('warning', w(how === 'drag' ? 'Only administrators can reorder pipeline stages.' : 'Only administrators are permitted to customize pipeline stages and order.'));
      return;
    }
    const next = moveStage(stages.value, from, to);
    if (!next) return;
    const title = stages.value[from].title;
    publish(next);
    if (await saveStages(next)) {
      if (how === 'drag') notify('positive', w('Stage order updated and applied to entire organization.'));
      else notify('positive', w('Stage') + ' "' + title + '" ' + w(how === 'right' ? 'moved right' : 'moved left') + '. ' + w('Applied to entire organization.'));
    }
  }

  async function setAdminOnly(on: boolean): Promise<void> {
    if (!admin.value) {
      notify('warning', w('Only administrators can modify pipeline settings.'));
      return;
    }
    adminOnly.value = on;
    writeLocal(pipelineAdminOnlyKey(org.value), String(on));
    global.gvars = { ...global.gvars, crm_pipeline_admin_only: on };
    const r = await saveAdminOnly(on);
    if (!r.ok) notify('negative', w('The pipeline setting could not be saved') + ': ' + r.error);
    else notify('positive', w(on ? 'Pipeline customization restricted to Admins only (default).' : 'Pipeline customization enabled for all team members.'));
  }

  watch(() => [store.contacts, stages.value] as const, rebuild);
  watch(org, () => void loadStages().then(rebuild));

  return { board, stages, org, me, admin, ownOnly, adminOnly, canCustomise, samples, rebuild, loadStages, reorderStage, setAdminOnly, notify };
}

export type Pipeline = ReturnType<typeof usePipeline>;
export type { Lead };
