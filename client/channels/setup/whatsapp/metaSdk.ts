/// <reference types="facebook-js-sdk" />
// The seam to Meta's JavaScript SDK: its script is added to the page once
// and the SDK object comes back initialised. A script that fails to load, or
// an SDK that does not call back in time, ends in a rejection instead of a
// wait without end. Tests pass their own window and document.

import { WA_SETTINGS } from './waRules';

export type MetaSdk = Pick<facebook.FacebookStatic, 'init' | 'login'>;

type SdkWindow = { FB?: MetaSdk; fbAsyncInit?: () => void };

export interface MetaSdkHost {
  win: SdkWindow;
  doc: Document;
  setTimer: (fn: () => void, ms: number) => unknown;
  clearTimer: (handle: unknown) => void;
}

export const SCRIPT_ID = 'facebook-jssdk';

const defaultHost = (): MetaSdkHost => ({
  win: window as unknown as SdkWindow,
  doc: document,
  setTimer: (fn, ms) => setTimeout(fn, ms),
  clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
});

let loading: Promise<MetaSdk> | null = null;
let initialisedFor = '';

function init(sdk: MetaSdk, appId: string): MetaSdk {
  if (initialisedFor !== appId) {
    sdk.init({ appId, autoLogAppEvents: true, xfbml: true, version: WA_SETTINGS.sdkVersion });
    initialisedFor = appId;
  }
  return sdk;
}

/** The initialised SDK: the page's existing one, else loaded once (calls meanwhile share the load). */
export function loadMetaSdk(appId: string, host: MetaSdkHost = defaultHost(), timeoutMs: number = WA_SETTINGS.sdkTimeoutMs): Promise<MetaSdk> {
  if (host.win.FB) return Promise.resolve(init(host.win.FB, appId));
  if (loading) return loading;
  loading = new Promise<MetaSdk>((resolve, reject) => {
    let settled = false;
    const finish = (error: Error | null) => {
      if (settled) return;
      settled = true;
      host.clearTimer(timer);
      if (error) {
        loading = null;
        // A failed script is removed so that the next attempt adds it afresh.
        host.doc.getElementById(SCRIPT_ID)?.remove();
        reject(error);
        return;
      }
      resolve(init(host.win.FB!, appId));
    };
    const timer = host.setTimer(() => finish(new Error('Meta SDK did not load in time')), timeoutMs);
    host.win.fbAsyncInit = () => (host.win.FB ? finish(null) : finish(new Error('Meta SDK called back without its object')));
    if (!host.doc.getElementById(SCRIPT_ID)) {
      const script = host.doc.createElement('script');
      script.id = SCRIPT_ID;
      script.src = WA_SETTINGS.sdkSource;
      script.async = true;
      script.defer = true;
      script.crossOrigin = 'anonymous';
      script.onerror = () => finish(new Error('Meta SDK script failed to load'));
      host.doc.body.appendChild(script);
    }
  });
  return loading;
}

/** Forgets a load (tests). */
export function resetMetaSdk(): void {
  loading = null;
  initialisedFor = '';
}

export const LOGIN_OPTIONS = (configId: string): facebook.LoginOptions => ({
  config_id: configId,
  response_type: 'code',
  override_default_response_type: true,
  extras: { setup: {}, featureType: 'whatsapp_embedded_signup', sessionInfoVersion: '3' },
});
