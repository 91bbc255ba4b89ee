// Watches the open thread for a customer's answer to a slots proposal: each
// answer (by message key) is handled once for the page's life; it raises the
// banner above the composer, a short notice, and moves the lead to
// "Demo Scheduled" (fire-and-forget).

import { ref, watch, type Ref } from 'vue';
import { Notify } from 'quasar';
import { w } from '../../core/i18n';
import { useGlobalStore } from '../../core/stores/global';
import { orgId } from '../../core/stores/gvars';
import { useThreadStore } from '../thread/threadStore';
import { bookedChoice } from './meeting';

export const BOOKED_NOTICE_MS = 3000;

export function postDemoScheduled(chatId: string): void {
  const body = new URLSearchParams({ id: chatId, stage: 'demo_scheduled', stage_name: 'Demo Scheduled' });
  void fetch('/proc/contacts?a=update_stage', { method: 'POST', body, headers: { Accept: 'application/json' } }).catch((err) =>
    console.log('[Meeting] the stage update failed:', err),
  );
}

export function useMeetingBooking(chatId: Ref<string>) {
  const thread = useThreadStore();
  const global = useGlobalStore();
  const handled = new Set<string>();
  const banner = ref<{ chatId: string; digit: number } | null>(null);

  function autoMeetingBookedSlot(id: string): void {
    const choice = bookedChoice(thread.sortedMessages(id), handled, orgId(global.gvars) ?? '');
    if (!choice) return;
    handled.add(choice.key);
    banner.value = { chatId: id, digit: choice.digit };
    Notify.create({
      type: 'positive',
      position: 'top',
      timeout: BOOKED_NOTICE_MS,
      message: `📅 ${w('Meeting Booked: Customer selected Slot')} ${choice.digit}! ${w('Lead moved to Demo Scheduled.')}`,
    });
    postDemoScheduled(id);
  }

  watch(
    () => [chatId.value, chatId.value ? thread.sortedMessages(chatId.value) : []] as const,
    ([id]) => {
      if (id) autoMeetingBookedSlot(id);
    },
    { immediate: true },
  );

  return { banner, autoMeetingBookedSlot, closeBanner: () => (banner.value = null) };
}
