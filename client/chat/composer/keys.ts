// What a key press in the composer's text box does.

export type ComposerKeyAction = 'next' | 'prev' | 'choose' | 'close' | 'payment' | 'send' | null;

export interface KeyLike {
  key: string;
  shiftKey?: boolean;
  /** True while an input method is composing (Enter then confirms the composition). */
  isComposing?: boolean;
}

/** "/pay" and "/payment", ignoring case and blanks, open the payment request. */
export const isPaymentCommand = (text: string): boolean => ['/pay', '/payment'].includes(text.replace(/\s+/g, '').toLowerCase());

/** The action for a key; null lets the box handle it (Shift+Enter inserts a line break). */
export function composerKeyAction(e: KeyLike, pickerOpen: boolean, text: string): ComposerKeyAction {
  if (e.isComposing) return null;
  // The payment command starts with "/" like a snippet search, so the picker is
  // usually open when it is complete; the command still wins.
  if ((e.key === 'Enter' || e.key === 'Tab') && isPaymentCommand(text)) return 'payment';
  if (pickerOpen) {
    if (e.key === 'ArrowDown') return 'next';
    if (e.key === 'ArrowUp') return 'prev';
    if (e.key === 'Enter' || e.key === 'Tab') return 'choose';
    if (e.key === 'Escape') return 'close';
  }
  if (e.key === 'Enter' && !e.shiftKey) return 'send';
  return null;
}
