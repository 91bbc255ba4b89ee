// What every connector dialog shares: the busy flag, notices and the failure
// dialog, and sending one connection.

import { ref } from 'vue';
import { Dialog, Notify } from 'quasar';
import { w } from '../../../core/i18n';
import { resolveApiUrl } from '../../../core/api/resolve';
import { connectMeta, sendConnection, type Connection, type ConnectEnv, type FormValues } from './connections';

export function connectEnv(): ConnectEnv {
  return {
    fetch: (...args) => globalThis.fetch(...args),
    t: (s) => w(s),
    notify: (kind, message) =>
      Notify.create(kind === 'positive' ? { type: 'positive', icon: 'check_circle', message, position: 'top', timeout: 3000 } : { type: 'warning', message, position: 'top', timeout: 3000 }),
    alert: (title, message) => Dialog.create({ title, message, ok: { label: w('OK'), flat: true, noCaps: true } }),
  };
}

export function useConnector(onConnected: () => void) {
  const busy = ref(false);
  const env = connectEnv();

  async function run(work: () => Promise<boolean>) {
    if (busy.value) return;
    busy.value = true;
    try {
      if (await work()) onConnected();
    } finally {
      busy.value = false;
    }
  }

  return {
    busy,
    connect: (c: Connection, values: FormValues, inbox: string) => run(() => sendConnection(env, c, values, inbox)),
    connectMeta: (ids: string[]) => run(() => connectMeta(env, ids)),
    /** Leaves for a provider's sign-in in the whole window. */
    goTo: (address: string) => window.location.assign(String(resolveApiUrl(address))),
  };
}
