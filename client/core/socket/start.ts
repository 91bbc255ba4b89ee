// Start-up of the realtime socket, run once the root component is mounted:
// the socket opens when the session record is loaded (and again after a later
// sign-in in the same page), follows the browser's online and offline
// reports and the page becoming visible, and the connection statistics
// start once the record is there.

import { useGlobalStore, onRecordLoaded } from '../stores/global';
import { whenLoaded } from '../boot/when-loaded';
import { STATS_INTERVAL_MS } from './stats';

export function startRealtime(global = useGlobalStore()): () => void {
  const sessionLoaded = () => global.gLoaded && global.gvars.ok !== false;

  const stopSocketWait = whenLoaded(sessionLoaded, () => global.connectIfNeeded());
  const stopStatsWait = whenLoaded(sessionLoaded, () => global.startConnectionStatsTimer());
  const stopRecordHook = onRecordLoaded(() => global.connectIfNeeded());

  const onOnline = () => {
    if (sessionLoaded() && !global.connected) global.CONNECT();
    void global.updateConnectionStats();
  };
  const onOffline = () => global.markSocketOffline();
  const onVisible = () => {
    if (document.visibilityState !== 'visible') return;
    if (sessionLoaded() && !global.connected) global.CONNECT();
    if (Date.now() - global.lastStatsTs >= STATS_INTERVAL_MS) void global.updateConnectionStats();
  };
  window.addEventListener('online', onOnline);
  window.addEventListener('offline', onOffline);
  document.addEventListener('visibilitychange', onVisible);

  return () => {
    stopSocketWait();
    stopStatsWait();
    stopRecordHook();
    global.stopConnectionStatsTimer();
    window.removeEventListener('online', onOnline);
    window.removeEventListener('offline', onOffline);
    document.removeEventListener('visibilitychange', onVisible);
  };
}
