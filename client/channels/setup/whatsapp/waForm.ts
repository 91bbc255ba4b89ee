// The WhatsApp dialog's manual form, kept between openings for the life of
// the page (in memory only; the token never reaches any storage).

import { reactive } from 'vue';
import { firstNumberWithoutWa, type ManualForm } from './waRules';

export const waForm = reactive<ManualForm & { fr: string; manualOpen: boolean }>({
  phone: '',
  username: '',
  phoneNumberId: '',
  wabaId: '',
  token: '',
  name: '',
  fr: '',
  manualOpen: false,
});

const str = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

/**
 * Prepares the form for an opening. Started for a number (a row's chip, the
 * editor): that number, the rest as it was. From the catalogue: the first SMS
 * number without WhatsApp with its auto-reply and the manual part closed, or
 * the manual part open when there is none; username, ids, token and name cleared.
 */
export function prepareWaForm(phone: string | undefined, channel: Record<string, unknown> | null, channels: readonly Record<string, unknown>[]): void {
  const given = str(phone).trim() || str(channel?.oc);
  if (given) {
    waForm.phone = given;
    if (str(channel?.fr)) waForm.fr = str(channel?.fr);
    return;
  }
  Object.assign(waForm, { username: '', phoneNumberId: '', wabaId: '', token: '', name: '' });
  const free = firstNumberWithoutWa(channels);
  if (free) {
    Object.assign(waForm, { phone: str(free.oc), fr: str(free.fr), manualOpen: false });
  } else {
    waForm.manualOpen = true;
  }
}
