// How the composer's "Extract Contact Details" reaches the contact scan of the
// conversation it belongs to.
import { ref } from 'vue';

export const extractRequest = ref<{ chatId: string; n: number } | null>(null);

export function askExtractContact(chatId: string): void {
  extractRequest.value = { chatId, n: (extractRequest.value?.n ?? 0) + 1 };
}
