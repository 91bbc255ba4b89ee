// Connection statistics (round trip to the platform and the like), asked for
// once at start and then every five minutes, never more than once per 15 s
// and never while the browser reports being offline.

import type { Ref } from 'vue';
import { readAnswer } from '../api/answer';
import { pick, type Gvars } from '../stores/gvars';
import { browserLang, browserLanguage } from '../i18n/state';

export const STATS_URL = '/proc/connection-stats';
export const STATS_MIN_GAP_MS = 15_000;
export const STATS_INTERVAL_MS = 300_000;

export interface StatsState {
  /** the last good answer */
  connectionStats: Ref<Record<string, unknown> | null>;
  lastStatsTs: Ref<number>;
  updatingStats: Ref<boolean>;
}

/** The record's language, else the browser's (base code; "en" when it is not a language tag). */
export function statsLanguage(record: Gvars, browser: string | undefined): string {
  const fromRecord = pick<string>(record, 'UL', 'ul');
  if (typeof fromRecord === 'string') return fromRecord;
  return browserLanguage(browser);
}

const isOffline = () => typeof navigator !== 'undefined' && navigator.onLine === false;

export function createConnectionStats(state: StatsState, record: () => Gvars) {
  let timer: ReturnType<typeof setInterval> | undefined;

  async function updateConnectionStats(): Promise<void> {
    if (state.updatingStats.value || isOffline()) return;
    if (state.lastStatsTs.value && Date.now() - state.lastStatsTs.value < STATS_MIN_GAP_MS) return;
    state.updatingStats.value = true;
    try {
      const res = await fetch(STATS_URL, {
        method: 'POST',
        credentials: 'include',
        headers: { Accept: 'application/json', 'Content-Type': 'application/json' },
        body: JSON.stringify({ ul: statsLanguage(record(), browserLang.value) }),
      });
      const answer = await readAnswer(res);
      const rtt = answer?.rtt;
      if (answer?.ok && rtt !== undefined && rtt !== null && rtt !== '') {
        state.connectionStats.value = answer;
        state.lastStatsTs.value = Date.now();
      }
    } catch (e) {
      console.log('[Socket] connection statistics failed:', e);
    } finally {
      state.updatingStats.value = false;
    }
  }

  function startConnectionStatsTimer(): void {
    stopConnectionStatsTimer();
    void updateConnectionStats();
    timer = setInterval(() => void updateConnectionStats(), STATS_INTERVAL_MS);
  }

  function stopConnectionStatsTimer(): void {
    clearInterval(timer);
    timer = undefined;
  }

  return { updateConnectionStats, startConnectionStatsTimer, stopConnectionStatsTimer };
}
