// The WhatsApp set-up's environment in the running page: the request layer,
// Quasar notices and dialogs, the global variables record and Meta's SDK.

import { Dialog, Notify } from 'quasar';
import { w } from '../../../core/i18n';
import { useGlobalStore } from '../../../core/stores/global';
import { loadMetaSdk } from './metaSdk';
import type { WaEnv } from './waSetup';

export function pageWaEnv(readChans: () => void): WaEnv {
  const store = useGlobalStore();
  return {
    fetch: (...args) => globalThis.fetch(...args),
    t: (s) => w(s),
    notify: (type, message, timeout = 3000) =>
      Notify.create({ type, message, timeout, position: 'top', ...(type === 'positive' ? { icon: 'check_circle' } : {}) }),
    alert: (title, message) => Dialog.create({ title, message, ok: { label: w('OK'), flat: true, noCaps: true } }),
    confirm: (title, message) =>
      new Promise((resolve) => {
        Dialog.create({
          title,
          message,
          ok: { label: w('Remove'), color: 'negative', unelevated: true, noCaps: true },
          cancel: { label: w('Cancel'), flat: true, noCaps: true },
          persistent: true,
        })
          .onOk(() => resolve(true))
          .onCancel(() => resolve(false));
      }),
    prompt: (title, message, value) =>
      new Promise((resolve) => {
        Dialog.create({ title, message, prompt: { model: value, type: 'text' }, cancel: { label: w('Cancel'), flat: true, noCaps: true }, ok: { label: w('Save'), noCaps: true }, persistent: true })
          .onOk((v: string) => resolve(String(v ?? '')))
          .onCancel(() => resolve(null));
      }),
    gvars: () => (store.gvars ?? {}) as Record<string, unknown>,
    readChans,
    sdk: (appId) => loadMetaSdk(appId),
    listen: (handler) => window.addEventListener('message', handler),
    log: (line) => console.log(line),
  };
}
