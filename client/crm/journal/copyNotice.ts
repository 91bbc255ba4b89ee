// Copying a journal text (a note's summary, the digest, an answer) and saying
// whether it worked.

import type { QNotifyCreateOptions } from 'quasar';
import { w } from '../../core/i18n';

export async function copyWithNotice(value: string, notify: (opts: QNotifyCreateOptions) => unknown): Promise<void> {
  try {
    await navigator.clipboard.writeText(value);
    notify({ type: 'positive', message: w('Copied to clipboard!') });
  } catch {
    notify({ type: 'negative', message: w('Could not copy') });
  }
}
