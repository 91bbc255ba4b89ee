// Rules of the push opt-in banner.

import type { PushState } from './service';

export const BANNER_DISMISSED_KEY = 'quillmere_push_banner_dismissed';

export function bannerDismissed(storage: Pick<Storage, 'getItem'> | undefined): boolean {
  try {
    return storage?.getItem(BANNER_DISMISSED_KEY) === 'true';
  } catch {
    return false;
  }
}

/** Shown while push works here, nobody has decided on the permission, nothing is subscribed and it was not dismissed. */
export function showBanner(state: Pick<PushState, 'isSupported' | 'permissionState' | 'isSubscribed'>, dismissed: boolean): boolean {
  return state.isSupported && state.permissionState === 'default' && !state.isSubscribed && !dismissed;
}

/** A browser settings address ("brave://settings/privacy") named in a failure message. */
const SETTINGS_URL = /\b[a-z][a-z0-9+.-]*:\/\/settings\/[\w/-]*/i;

/** What a failed subscription shows: its message ('' when it has none) and the settings address it names, if any. */
export function failureNotice(error: unknown): { message: string; settingsUrl: string | null } {
  const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  return { message: message.trim(), settingsUrl: SETTINGS_URL.exec(message)?.[0] ?? null };
}
