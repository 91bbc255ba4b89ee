// The chat page's side of payment requests: which conversation the dialog is
// for, and, once the platform made the payment, the message kept in the
// thread and the socket frame that tells the platform about it.

import { computed, ref } from 'vue';
import { useGlobalStore } from '../../core/stores/global';
import { userId } from '../../core/stores/gvars';
import { rowId, text } from '../list/rows';
import { useThreadStore } from '../thread/threadStore';
import type { ConversationRow } from '../types';
import { paymentFrame, paymentMessage, type PaymentRecord } from './paymentRequest';

export function usePaymentRequests() {
  const global = useGlobalStore();
  const thread = useThreadStore();
  const open = ref(false);
  const row = ref<ConversationRow | null>(null);
  const chatId = computed(() => (row.value ? rowId(row.value) : ''));

  function openFor(r: ConversationRow): void {
    row.value = r;
    open.value = true;
  }

  function onSendPaymentRequest(payment: PaymentRecord, previewText: string): void {
    const r = row.value;
    const id = chatId.value;
    if (!r || !id) return;
    const channel = text(r.c) || 'sms';
    const message = paymentMessage(payment, previewText, userId(global.gvars) ?? '', channel, Math.floor(Date.now() / 1000));
    thread.addOptimistic(id, message);
    global.sendWS(paymentFrame(id, payment, previewText, channel));
  }

  return { open, row, chatId, openFor, onSendPaymentRequest };
}
