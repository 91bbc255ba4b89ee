// Keeps the contact list current while the CRM page is open: colleagues'
// contact frames from the socket store, and a re-read when the organisation
// changes. Re-reads go through the store's coalesced reload.

import { watch } from 'vue';
import { useWsStore } from '../../core/socket/wsstore';
import { useGlobalStore } from '../../core/stores/global';
import { pick } from '../../core/stores/gvars';
import { useContactsStore } from '../contactsStore';
import { contactFrameEffect } from './liveUpdates';

export function useContactLive(): void {
  const ws = useWsStore();
  const global = useGlobalStore();
  const store = useContactsStore();

  watch(
    () => ws.msg,
    (frame) => {
      const org = pick<string>(global.gvars, 'OS', 'UOS') ?? '';
      const effect = contactFrameEffect(frame, String(org), Math.floor(Date.now() / 1000));
      if (!effect) return;
      if (effect.kind === 'created') store.insertContact(effect.record);
      else if (effect.kind === 'updated') store.patchContact(effect.id, effect.patch);
      void store.reloadContacts();
    },
  );

  watch(
    () => pick<string>(global.gvars, 'UOS', 'OS') ?? '',
    (now, before) => {
      if (now && before && now !== before) void store.reloadContacts();
    },
  );
}
