// `handleAddToCrm`: a name, phone, e-mail or address found by the lookup
// goes to the conversation's contact through the panel's contact writes. A
// conversation with a contact is written field by field; without one the
// whole contact is created.

import { useQuasar } from 'quasar';
import { w } from '../../core/i18n';
import { useGlobalStore } from '../../core/stores/global';
import { userId } from '../../core/stores/gvars';
import { writeContactField } from '../../crm/journal/requests';
import { rowId, text } from '../list/rows';
import type { ContactRec } from '../panel/binding';
import { addToContacts } from '../panel/requests';
import type { ConversationSide } from '../panel/useConversationSide';
import type { ConversationRow } from '../types';
import { planAddition, type AddItem } from './addToContact';
import { isTemporaryContact } from './verifyRules';

export function useAddFromLookup(side: ConversationSide, row: () => ConversationRow) {
  const $q = useQuasar();
  const global = useGlobalStore();

  const askReplace = (label: string, value: string) =>
    new Promise<boolean>((resolve) => {
      $q.dialog({ title: w('Replace existing value?'), message: `${w('This replaces the contact\'s')} ${w(label)}: ${value}`, cancel: true, persistent: true })
        .onOk(() => resolve(true))
        .onCancel(() => resolve(false));
    });

  async function handleAddToCrm(item: AddItem): Promise<void> {
    const r = row();
    const contact: ContactRec = { ...(side.crmMini.value ?? {}) };
    const plan = planAddition(contact, item);
    if (plan.kind === 'nothing') return;
    if (plan.kind === 'exists') {
      $q.notify({ type: 'warning', message: w(plan.message) });
      return;
    }
    if (plan.replaces && !(await askReplace(plan.replaces.label, plan.replaces.value))) return;

    const real = (v: unknown) => (text(v) && !isTemporaryContact(text(v)) ? text(v) : '');
    const id = real(r.x) || real(contact.id);
    const updated: ContactRec = { ...contact, ...plan.changes };
    if (item.type === 'name') r.n = item.fullName;
    const failed = (error: string) => $q.notify({ type: 'negative', message: `${w('Could not update the contact')}: ${w(error)}` });

    if (id) {
      side.binding.show(r, { ...updated, id });
      for (const [k, v] of Object.entries(plan.changes)) {
        const res = await writeContactField(id, k, v);
        if (!res.ok) {
          failed(res.error);
          return;
        }
      }
    } else {
      if (!Array.isArray(updated.ow) || !updated.ow.length) updated.ow = [userId(global.gvars) ?? ''];
      const created = await addToContacts(rowId(r), updated);
      if (!created) {
        failed('Refused');
        return;
      }
      side.binding.show(r, created);
      global.broadcastContactCreated(created);
    }
    $q.notify({ type: 'positive', message: `${w(plan.notice.text)}: ${plan.notice.value}` });
  }

  return { handleAddToCrm };
}
