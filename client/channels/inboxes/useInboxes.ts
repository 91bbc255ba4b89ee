// The inbox page's state and actions as a function of its environment (the
// request function, the groups reload, the dialogs), so the rules run in tests
// without a page: the last-inbox guard and the name check come before any
// request, and every change is followed by a fresh list and a groups reload.

import { ref } from 'vue';
import { answerError, readAnswer } from '../../core/api/answer';
import { deleteInboxPath, gridAction, inboxRows, LIST_INBOXES, NEW_INBOX, saveInboxPath, type InboxRow } from './inboxes';

export interface InboxesEnv {
  fetch: typeof fetch;
  /** reloads the global store's groups map, which the chat page and set-up dialogs read */
  reloadGroups: () => Promise<void> | void;
  /** a dialog with a title, a message and one button */
  alert: (title: string, message: string) => void;
  /** a confirmation; resolves true when the user confirms */
  confirm: (title: string, message: string, ok: string, cancel: string) => Promise<boolean>;
  t: (text: string) => string;
}

const json = { Accept: 'application/json' };
const ERROR_ORDER = ['err', 'error', 'msg'] as const;

export function useInboxes(env: InboxesEnv) {
  const list = ref<InboxRow[]>([]);
  const loading = ref(false);
  const dialogOpen = ref(false);
  /** the inbox in the dialog: its id, or "add" for a new one */
  const EditId = ref('');
  const EditName = ref('');
  /** the dialog's error line */
  const iserror = ref('');
  const saving = ref(false);

  // Only the newest read may set the list: an older answer arriving late would undo a change.
  let readSeq = 0;

  async function readList(): Promise<void> {
    const seq = ++readSeq;
    loading.value = true;
    try {
      const res = await env.fetch(LIST_INBOXES, { headers: json });
      let answer: unknown = null;
      try {
        answer = JSON.parse(await res.text());
      } catch {
        /* not JSON (an error page): no rows */
      }
      if (seq === readSeq) list.value = inboxRows(answer);
    } catch (e) {
      console.log('Error reading inboxes: ', e);
    } finally {
      if (seq === readSeq) loading.value = false;
    }
  }

  /** After a change: the list again, and the groups map for every other page. */
  async function refreshAfterChange(): Promise<void> {
    await Promise.all([readList(), env.reloadGroups()]);
  }

  /** Opens the dialog for an existing inbox (its current name) or, without an id, for a new one. */
  function createEditItem(id?: string): void {
    EditId.value = '';
    EditName.value = '';
    iserror.value = '';
    if (id && id !== NEW_INBOX) {
      EditId.value = id;
      EditName.value = list.value.find((r) => r.id === id)?.n ?? '';
    } else {
      EditId.value = NEW_INBOX;
    }
    dialogOpen.value = true;
  }

  async function saveInbox(): Promise<void> {
    if (saving.value) return;
    iserror.value = '';
    const name = EditName.value.trim();
    if (!name) {
      iserror.value = env.t('Name is required');
      return;
    }
    saving.value = true;
    try {
      const answer = await readAnswer(await env.fetch(saveInboxPath(EditId.value || NEW_INBOX, name), { headers: json }));
      if (answer?.ok === true) {
        dialogOpen.value = false;
        iserror.value = '';
        await refreshAfterChange();
      } else {
        iserror.value = answerError(answer, '', ERROR_ORDER) || env.t('Unknown error occurred');
      }
    } catch {
      iserror.value = env.t('Network error, please try again.');
    } finally {
      saving.value = false;
    }
  }

  async function deleteInbox(id: string): Promise<void> {
    // The organisation keeps one inbox at least; say so without asking the platform.
    if (list.value.length <= 1) {
      env.alert(env.t('Cannot Delete Inbox'), env.t('Organizations must retain at least one inbox for team members with chat access.'));
      return;
    }
    const confirmed = await env.confirm(env.t('Confirm Delete'), env.t('Are you sure you want to DELETE this item?'), env.t('Delete'), env.t('Cancel'));
    if (!confirmed) return;
    try {
      const answer = await readAnswer(await env.fetch(deleteInboxPath(id), { headers: json }));
      if (answer?.ok === true) await refreshAfterChange();
      else env.alert(env.t('Error'), answerError(answer, '', ERROR_ORDER) || env.t('Unknown error occurred'));
    } catch (e) {
      console.log('Error deleting inbox: ', e);
    }
  }

  /** A grid click: "addMain", or [action, id]. */
  function onGridClick(payload: unknown): void {
    const { action, id } = gridAction(payload);
    if (action === 'addMain') createEditItem();
    else if (action === 'edit' || action === 'row') createEditItem(id);
    else if (action === 'delete') void deleteInbox(id);
  }

  return { list, loading, dialogOpen, EditId, EditName, iserror, saving, readList, createEditItem, saveInbox, deleteInbox, onGridClick };
}
