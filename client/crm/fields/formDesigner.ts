// The designer's state and actions over an explicit environment (platform
// calls, notices, confirmation), so the rules run in tests without a screen.

import { ref, shallowRef } from 'vue';
import type { Box } from './geometry';
import {
  archiveField,
  createField,
  fieldTitle,
  resetStageOptions,
  restoreField,
  schemaToSave,
  STAGE_FIELD,
  type FieldDef,
  type FieldSchema,
  type FieldType,
} from './schema';
import type { SaveOutcome } from './requests';
import { defaultStages, type CrmStage } from './stages';

export type NoticeType = 'positive' | 'negative' | 'warning' | 'info';

export interface DesignerEnv {
  /** The stored schema; null when it could not be read. */
  readSchema: () => Promise<FieldSchema | null>;
  saveSchema: (schema: FieldSchema) => Promise<SaveOutcome>;
  readContactCount: () => Promise<number | null>;
  saveStages: (stages: CrmStage[]) => Promise<boolean>;
  /** Hands the field list to the rest of the page (the contact editor shows it). */
  publishFields: (input: FieldDef[]) => void;
  notify: (type: NoticeType, message: string) => void;
  /** Asks before a destructive step; `ok` is the confirming button's label. */
  confirm: (title: string, message: string, ok: string) => Promise<boolean>;
  /** The translation function. */
  t: (text: string) => string;
}

const deepCopy = <T>(v: T): T => JSON.parse(JSON.stringify(v)) as T;

export function createFormDesigner(env: DesignerEnv) {
  const fields = ref<FieldDef[]>([]);
  const counter = ref(0);
  const selected = ref<number | null>(null);
  const editMode = ref(false);
  const toolsOpen = ref(false);
  const changed = ref(false);
  const snap = ref(true);
  const contactCount = ref<number | null>(null);
  const loading = ref(false);
  const saving = ref(false);
  // Set when the schema could not be read: the empty form shown then must never be saved over the real one.
  const loadFailed = ref(false);
  // The form as it was when editing started (or was last saved), for reverting.
  const revertCopy = shallowRef<{ input: FieldDef[]; y: number } | null>(null);

  async function load(): Promise<void> {
    loading.value = true;
    const [schema, count] = await Promise.all([env.readSchema(), env.readContactCount()]);
    loading.value = false;
    contactCount.value = count;
    loadFailed.value = schema === null;
    if (!schema) {
      fields.value = [];
      counter.value = 0;
      editMode.value = false;
      toolsOpen.value = false;
      return;
    }
    fields.value = schema.input;
    counter.value = schema.y;
    changed.value = false;
    revertCopy.value = null;
    editMode.value = false;
    env.publishFields(fields.value);
  }

  function takeCopy(): void {
    revertCopy.value = { input: deepCopy(fields.value), y: counter.value };
  }

  /** "Manage Fields": toggles edit mode and deselects. A copy kept from before stays, so no change is lost to a toggle. */
  function editCRM(): void {
    if (loadFailed.value) return;
    editMode.value = !editMode.value;
    selected.value = null;
    if (editMode.value && !revertCopy.value) takeCopy();
  }

  function startEditing(): void {
    if (!editMode.value) editCRM();
  }

  /** Leaves edit mode and puts the form back as it was when editing started. */
  function revertForm(): void {
    const copy = revertCopy.value;
    if (copy) {
      fields.value = deepCopy(copy.input);
      counter.value = copy.y;
    }
    editMode.value = false;
    selected.value = null;
    changed.value = false;
    revertCopy.value = null;
    toolsOpen.value = false;
  }

  /**
   * "Save Changes": posts the whole schema. Only a save the platform took
   * clears the changed mark and the revert copy; a refused one says so and
   * keeps both, with the form as the user left it.
   */
  async function saveFormLayout(): Promise<boolean> {
    if (loadFailed.value) return false;
    saving.value = true;
    const sent = fields.value;
    const sentCounter = counter.value;
    const outcome = await env.saveSchema(schemaToSave(sent, sentCounter));
    saving.value = false;
    if (!outcome.ok) {
      const reason = outcome.message ? ': ' + outcome.message : '';
      env.notify('negative', env.t('Changes could not be saved') + reason);
      return false;
    }
    // Every change replaces the list, so a change made while the save ran still counts as unsaved.
    changed.value = fields.value !== sent;
    // What was saved is what a later revert returns to.
    revertCopy.value = editMode.value ? { input: deepCopy(sent), y: sentCounter } : null;
    env.publishFields(sent);
    env.notify('positive', env.t('Changes saved successfully'));
    return true;
  }

  function markChanged(): void {
    changed.value = true;
  }

  function replaceField(index: number, field: FieldDef): void {
    if (!fields.value[index]) return;
    fields.value = fields.value.map((f, i) => (i === index ? field : f));
    markChanged();
  }

  /** A new field of a type at the lowest free spot, selected; returns its index. */
  function addField(type: FieldType): number | null {
    if (loadFailed.value) return null;
    startEditing();
    const made = createField(type, fields.value, counter.value);
    counter.value = made.counter;
    fields.value = [...fields.value, made.field];
    selected.value = fields.value.length - 1;
    markChanged();
    return selected.value;
  }

  /** A move or resize: stores the box on the field and selects it. */
  function placeField(index: number, box: Box): void {
    const f = fields.value[index];
    if (!f) return;
    selected.value = index;
    if (f.top === box.top && f.left === box.left && f.width === box.width && f.height === box.height) return;
    replaceField(index, { ...f, ...box });
  }

  /** "Archive Field": asks first; locked fields cannot be archived. */
  async function deleteFieldById(index: number): Promise<boolean> {
    const f = fields.value[index];
    if (!f || f.lo || f.del) return false;
    const title = fieldTitle(f);
    const sure = await env.confirm(env.t('Archive Field'), `${env.t('Are you sure you want to archive')} "${title}"?`, env.t('Archive Field'));
    if (!sure) return false;
    const next = archiveField(fields.value, index);
    if (!next) return false;
    fields.value = next;
    if (selected.value === index) selected.value = null;
    markChanged();
    env.notify('positive', `${env.t('Field')} "${title}" ${env.t('archived')}`);
    return true;
  }

  /** "Add Archived Field": the field comes back below all others. */
  function restore(index: number): boolean {
    const next = restoreField(fields.value, index);
    if (!next) return false;
    startEditing();
    fields.value = next;
    selected.value = index;
    markChanged();
    return true;
  }

  /** "Reset Defaults" on the stage field: default options, the schema saved, the stage list stored. */
  async function resetDefaults(index: number): Promise<boolean> {
    const f = fields.value[index];
    if (!f || f.n !== STAGE_FIELD) return false;
    // The stages are the whole organisation's pipeline columns, so this asks first.
    const sure = await env.confirm(
      env.t('Reset Defaults'),
      env.t('Replace the pipeline stages with New, Contacted, Qualified and Closed for the whole organization?'),
      env.t('Reset Defaults'),
    );
    if (!sure) return false;
    replaceField(index, resetStageOptions(f));
    const saved = await saveFormLayout();
    const stored = await env.saveStages(defaultStages());
    if (!stored) env.notify('negative', env.t('The pipeline stages could not be saved'));
    return saved && stored;
  }

  return {
    fields,
    counter,
    selected,
    editMode,
    toolsOpen,
    changed,
    snap,
    contactCount,
    loading,
    saving,
    loadFailed,
    revertCopy,
    load,
    editCRM,
    startEditing,
    revertForm,
    saveFormLayout,
    replaceField,
    addField,
    placeField,
    deleteFieldById,
    restore,
    resetDefaults,
  };
}

export type FormDesigner = ReturnType<typeof createFormDesigner>;
