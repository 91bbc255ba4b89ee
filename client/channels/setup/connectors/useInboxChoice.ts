// The inbox a connect dialog sends: preselected when the list first arrives
// ("Main", else the first) and kept while it is still offered.

import { ref, watch, type Ref } from 'vue';
import { preselectedInbox, type InboxChoice } from '../requests';

export function useInboxChoice(inboxes: () => InboxChoice[] | null | undefined, initial = ''): Ref<string> {
  const inbox = ref(initial);
  watch(
    inboxes,
    (list) => {
      const offered = Array.isArray(list) ? list : [];
      if (!offered.some((i) => String(i.id) === inbox.value)) inbox.value = preselectedInbox(offered);
    },
    { immediate: true },
  );
  return inbox;
}
