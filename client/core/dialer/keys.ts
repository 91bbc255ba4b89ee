// What a key press does on the open dial pad, by where the focus is and the
// call's state. Typing in the notes or any other field is left alone.

import type { CallState } from './dialer';

export type KeyFocus = 'number' | 'text' | 'other';
export type KeyAction =
  | { type: 'none' }
  | { type: 'append'; digit: string }
  | { type: 'tone'; digit: string }
  | { type: 'dtmf'; digit: string }
  | { type: 'delete' }
  | { type: 'start' }
  | { type: 'end' }
  | { type: 'close' };

const DIGIT = /^[0-9*#+]$/;

export function keyAction(key: string, callState: CallState, focus: KeyFocus, number: string): KeyAction {
  if (callState === 'disposition' || focus === 'text') return { type: 'none' };
  const live = callState === 'calling' || callState === 'connected';
  if (DIGIT.test(key)) {
    if (callState === 'connected') return { type: 'dtmf', digit: key };
    if (callState !== 'idle') return { type: 'none' };
    // In the number field the field itself takes the character.
    return focus === 'number' ? { type: 'tone', digit: key } : { type: 'append', digit: key };
  }
  if (key === 'Backspace') return callState === 'idle' && focus !== 'number' ? { type: 'delete' } : { type: 'none' };
  if (key === 'Enter') return callState === 'idle' && number.trim().length >= 3 ? { type: 'start' } : { type: 'none' };
  if (key === 'Escape') return live ? { type: 'end' } : { type: 'close' };
  return { type: 'none' };
}

/** Where the focus is, for `keyAction`. */
export function focusOf(el: Element | null, numberField: Element | null): KeyFocus {
  if (!el) return 'other';
  if (numberField && (el === numberField || numberField.contains(el))) return 'number';
  const tag = el.tagName;
  if (tag === 'TEXTAREA' || tag === 'INPUT' || tag === 'SELECT' || (el as HTMLElement).isContentEditable) return 'text';
  return 'other';
}
