// What a set-up dialog says it works on.

import { formatPhone } from '../../core/stores/format';

/** The preselected number, formatted: the given phone, else the preselected channel's `oc`; "" when neither. */
export function preselectedNumber(phone: unknown, channel: Record<string, unknown> | null | undefined): string {
  const raw = typeof phone === 'string' && phone.trim() ? phone.trim() : channel && channel.oc != null ? String(channel.oc) : '';
  return raw ? String(formatPhone(raw)) : '';
}
