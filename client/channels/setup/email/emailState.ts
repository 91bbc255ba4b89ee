// The e-mail dialog's forms, kept between openings for the life of the page
// (in memory only: passwords never reach any storage).

import { reactive } from 'vue';
import { emptyImapForm, emptyRelayForm } from './emailRules';

export const emailForms = reactive({ imap: emptyImapForm(), relay: emptyRelayForm(), inbox: '' });

/** Back to empty forms (tests). */
export function resetEmailForms(): void {
  Object.assign(emailForms, { imap: emptyImapForm(), relay: emptyRelayForm(), inbox: '' });
}
