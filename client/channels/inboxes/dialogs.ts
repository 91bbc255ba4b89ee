// The inbox page's notice and confirmation dialogs (Quasar's Dialog plugin).

import { Dialog } from 'quasar';
import { w } from '../../core/i18n';

/** A dialog with a title, a message shown as text, and "OK". */
export function alertDialog(title: string, message: string): void {
  Dialog.create({ title, message, html: false, ok: { label: w('OK'), color: 'primary', noCaps: true, flat: true } });
}

/** A confirmation; true only when the user presses the confirming button. */
export function confirmDialog(title: string, message: string, ok: string, cancel: string): Promise<boolean> {
  return new Promise((resolve) => {
    Dialog.create({
      title,
      message,
      html: false,
      cancel: { label: cancel, flat: true, noCaps: true },
      ok: { label: ok, color: 'negative', unelevated: true, noCaps: true },
      persistent: true,
    })
      .onOk(() => resolve(true))
      .onCancel(() => resolve(false))
      .onDismiss(() => resolve(false));
  });
}
