// The editor's step checks: what stops "Next", in the order the user meets it.

import type { Broadcast } from './record';
import type { ChannelType } from './channels';

/** The first problem that keeps a step from being left, or '' when there is none. */
export function stepError(step: number, rec: Broadcast, type: ChannelType, activeText: string): string {
  if (step === 1) {
    if (!rec.n.trim()) return 'Broadcast Name is required';
    if (!rec.tags.length) return 'Please select at least one target audience tag';
    if (!rec.ch.length) return 'Please select a sender channel';
    return '';
  }
  if (step === 2) {
    if (type === 'email') return rec.sub.trim() ? '' : 'Email subject line is required';
    return activeText.trim() || rec.b.trim() ? '' : 'Message body is required';
  }
  return '';
}

/** Whether a jump from the step header may land on `to`. */
export function jumpError(to: number, rec: Broadcast): string {
  return to >= 2 && !rec.n.trim() ? 'Please enter a Broadcast Name first' : '';
}

/** Variant C is added (and chosen) only while fewer than three variants exist. */
export function withVariantC<T extends { id: string; name: string; text: string; me: string }>(variants: T[]): T[] {
  if (variants.length >= 3 || variants.some((v) => v.id === 'C')) return variants;
  return [...variants, { id: 'C', name: 'Variant C', text: '', me: '' } as T];
}

export function withoutVariantC<T extends { id: string }>(variants: T[]): T[] {
  return variants.filter((v) => v.id !== 'C');
}
