// The chat page's side of a conversation: its contact (bound on every
// selection), status, deletion, visibility, the profile's field writes,
// "Add to contacts", the escalation banner and the transfer's completion.
// Failed writes keep the user's change and say so.

import { computed, onBeforeUnmount, ref, shallowRef, watch } from 'vue';
import { useQuasar } from 'quasar';
import { w } from '../../core/i18n';
import { useGlobalStore } from '../../core/stores/global';
import { userId } from '../../core/stores/gvars';
import { StorageService } from '../store';
import { useThreadStore } from '../thread/threadStore';
import type { ConversationList } from '../list/useConversationList';
import { rowId, text } from '../list/rows';
import { classifyRow } from '../list/urgency';
import type { ConversationRow } from '../types';
import { createContactBinding } from './contactBinding';
import type { ContactRec, FieldDef } from './binding';
import { wireValue, type ProfileField } from './profileFields';
import { addToContacts, createWebchatContact, deleteConversation, findContact, getContact, readFieldDefs, saveVisibility, setStatus } from './requests';
import { writeContactField } from '../../crm/journal/requests';
import { panelRequest } from '../assistant/panelBus';

export type SideTab = 'profile' | 'verify' | 'notes' | 'ai';

export function useConversationSide(list: ConversationList) {
  const $q = useQuasar();
  const global = useGlobalStore();
  const thread = useThreadStore();

  const fields = shallowRef<FieldDef[]>([]);
  const mini = shallowRef<string[]>([]);
  const righTab = ref<SideTab>('profile');
  // A request from the composer for the assistant (suggest, polish) opens its tab, where the answer appears.
  watch(panelRequest, (r) => {
    if (r) righTab.value = 'ai';
  });
  const adding = ref(false);
  const dismissed = new Set<string>();
  const dismissedVersion = ref(0);

  const binding = createContactBinding({
    getContact,
    findContact,
    createWebchatContact,
    fields: () => fields.value,
    touchRow: (row) => list.loader.touchRows([row]),
  });

  void readFieldDefs()
    .then((d) => {
      fields.value = d.fields;
      mini.value = d.mini;
    })
    .catch((e) => console.log('[Contact] reading the field definitions failed:', e));

  const row = computed(() => list.selectedRow.value);
  // Keyed on the shown row's id, so a conversation opened before its row has loaded is bound once the row arrives.
  watch(
    () => rowId(row.value),
    () => void binding.select(row.value),
    { immediate: true },
  );
  onBeforeUnmount(binding.dispose);

  const status = computed<'Open' | 'Closed'>(() => {
    void list.tick.value;
    return row.value?.ds === 4 ? 'Closed' : 'Open';
  });

  const failed = (what: string, error: string) => $q.notify({ type: 'negative', message: `${w(what)}: ${w(error)}` });

  async function setChatStatus(next: 'Open' | 'Closed'): Promise<void> {
    const r = row.value;
    if (!r) return;
    r.ds = next === 'Closed' ? 4 : 1;
    r.status = next;
    list.loader.touchRows([r]);
    const res = await setStatus(rowId(r), next === 'Closed' ? 4 : 1);
    if (!res.ok) {
      console.log('[Conversation] status change failed:', res.error);
      failed('Could not save the status', res.error);
    }
  }

  function confirmDeleteChat(): void {
    const r = row.value;
    if (!r) return;
    const label = text(r.n) || text(r.tc) || text(r.sub) || text(r.subject) || w('this conversation');
    $q.dialog({
      title: w('Confirm Delete'),
      message: `${w('Are you sure you want to delete')} "${label}"?`,
      cancel: { label: w('Cancel'), flat: true, noCaps: true },
      ok: { label: w('Delete'), color: 'negative', noCaps: true },
      persistent: true,
    }).onOk(() => void deleteChat(rowId(r)));
  }

  /** Removes the conversation at once; a refused delete puts it back where it was. */
  async function deleteChat(id: string): Promise<void> {
    const rows = list.loader.rows;
    const index = rows.value.findIndex((x) => rowId(x) === id);
    if (index < 0) return;
    const removed = rows.value[index]!;
    const wasSelected = list.selectedId.value === id;
    const visibleIndex = list.sortedChats.value.findIndex((x) => rowId(x) === id);
    rows.value = rows.value.filter((x) => x !== removed);
    list.loader.touch();
    if (wasSelected) {
      const visible = list.sortedChats.value;
      const next = visible[Math.min(Math.max(visibleIndex, 0), visible.length - 1)];
      if (next) void list.selectChat(rowId(next));
      else list.clearSelection();
    }
    const res = await deleteConversation(id);
    if (!res.ok) {
      console.log('[Conversation] delete failed:', res.error);
      const now = rows.value.slice();
      now.splice(Math.min(index, now.length), 0, removed);
      rows.value = now;
      list.loader.touch();
      failed('Could not delete the conversation', res.error);
      return;
    }
    thread.removeConversation(id);
    void StorageService.removeCachedChat(id);
    $q.notify({ type: 'positive', message: w('Conversation deleted') });
  }

  async function saveChatGr(r: ConversationRow, gr: string[]): Promise<boolean> {
    r.gr = gr;
    list.loader.touchRows([r]);
    const res = await saveVisibility(rowId(r), gr);
    if (!res.ok) {
      console.log('[Conversation] visibility change failed:', res.error);
      failed('Could not save who can view this chat', res.error);
    }
    return res.ok;
  }

  /** The `gr` ids that are users. */
  function getIndividualGrUsers(r: ConversationRow | undefined): string[] {
    const groups = global.groups as Record<string, { t?: string }>;
    return (r?.gr ?? []).filter((id) => groups[id]?.t === 'u');
  }

  async function formUpdate(f: ProfileField, value: unknown): Promise<void> {
    const r = row.value;
    const contact = binding.crmMini.value;
    if (!r || !contact) return;
    const updated: ContactRec = { ...contact, [f.key]: value };
    binding.show(r, updated);
    if (f.key === 'f' || f.key === 'l') {
      r.n = `${text(updated.f)} ${text(updated.l)}`.trim();
      list.loader.touchRows([r]);
    }
    const id = text(updated.id) || text(r.x);
    const res = await writeContactField(id, f.key, wireValue(f.kind, value));
    if (!res.ok) {
      console.log('[Contact] field write failed:', res.error);
      failed(`${w('Could not save')} ${w(f.label)}`, res.error);
    }
  }

  async function handleAddToCrm(): Promise<void> {
    const r = row.value;
    if (!r) return;
    adding.value = true;
    try {
      const base: ContactRec = { ...(binding.crmMini.value ?? {}) };
      if (!base.f && !base.l && text(r.n)) {
        const [first, ...rest] = text(r.n).split(/\s+/);
        base.f = first;
        base.l = rest.join(' ');
      }
      const handle = text(r.tc);
      if (handle.includes('@')) base.e ??= handle;
      else if (handle.replace(/\D/g, '').length >= 7) base.p ??= handle;
      if (!Array.isArray(base.ow) || !base.ow.length) base.ow = [userId(global.gvars) ?? ''];
      const created = await addToContacts(rowId(r), base);
      if (!created) {
        failed('Could not add the contact', 'Refused');
        return;
      }
      binding.show(r, created);
      global.broadcastContactCreated(created);
      $q.notify({ type: 'positive', message: w('Contact added') });
    } finally {
      adding.value = false;
    }
  }

  /** Urgent or high rows raise the banner until dismissed for this page. */
  const escalation = computed(() => {
    void dismissedVersion.value;
    void list.tick.value;
    const r = row.value;
    if (!r || dismissed.has(rowId(r))) return null;
    classifyRow(r);
    if (r.urgency !== 'urgent' && r.urgency !== 'high') return null;
    return { reason: text(r.urgencyReason) || 'Urgent customer request detected' };
  });

  function dismissActiveEscalation(): void {
    const id = list.selectedId.value;
    if (!id) return;
    dismissed.add(id);
    dismissedVersion.value++;
  }

  function onHandoffComplete(chatId: string, gr: string[]): void {
    const r = list.loader.byId(chatId);
    if (r) {
      r.gr = gr;
      list.loader.touchRows([r]);
    }
    void list.refreshChatsList();
  }

  function openNotesTab(): void {
    righTab.value = 'notes';
    if (!global.wideScreen) list.panel.value = 3;
  }

  function chooseTab(tab: SideTab): void {
    righTab.value = tab;
    if (!global.wideScreen) list.panel.value = 3;
  }

  return {
    binding,
    crmMini: binding.crmMini,
    contactLoading: binding.loading,
    fields,
    mini,
    righTab,
    status,
    adding,
    escalation,
    setChatStatus,
    confirmDeleteChat,
    deleteChat,
    saveChatGr,
    getIndividualGrUsers,
    formUpdate,
    handleAddToCrm,
    dismissActiveEscalation,
    onHandoffComplete,
    openNotesTab,
    chooseTab,
  };
}

export type ConversationSide = ReturnType<typeof useConversationSide>;
