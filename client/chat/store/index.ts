// The chat workspace's local store and outbox, one of each for the whole page
// life. Importing this module opens nothing: the database opens on first use,
// and the browser's online/offline and sign-out listeners are installed once.
//
// The chat page wires three things once:
//   setOutboxOrgSource(() => activeOrgId(store.gvars));
//   flushWhenSocketConnects(() => wsstore.connected);  // inside its setup
//   void OutboxService.refreshPendingCount();
// and the composer reads `queueMessage`'s result: `queued: false` means the
// reply is stored nowhere, so the text stays in the box and the bubble shows
// `bubblePatchFor(result)` (failed). The composer stores every reply before
// sending it (`holdMessage`) and says afterwards what became of it (`release`),
// so that a reload or a lost answer during the send cannot lose it.

import {
  computed,
  getCurrentScope,
  hasInjectionContext,
  inject,
  onScopeDispose,
  watch,
  type ComputedRef,
  type InjectionKey,
  type WatchSource,
} from 'vue';
import { clearCacheOnSignout, createStorageService } from './StorageService';
import { createOutboxService, type OutboxServiceApi } from './OutboxService';
import { activeOrgId } from './orgId';
import { setLocalDatabaseClearer } from '../../core/stores/signout';

export * from './StorageService';
export * from './OutboxService';
export * from './orgId';
export * from './bubbles';
export * from './drafts';

export const StorageService = createStorageService();

const browserWindow = typeof window === 'undefined' ? null : window;

let orgIdSource: () => string = () => activeOrgId();

/**
 * Tells the outbox where the active organisation comes from; the chat page
 * passes the global store's variables record (`UOS`, else `OS`). Without it the
 * stored "quillmere_active_uos" is used.
 */
export function setOutboxOrgSource(source: () => string): void {
  orgIdSource = source;
}

export const OutboxService: OutboxServiceApi = createOutboxService({
  storage: StorageService,
  getOrgId: () => orgIdSource(),
  events: browserWindow,
});

if (browserWindow) clearCacheOnSignout(StorageService, browserWindow);
// "Sign Out" wipes the local database before it tells the platform.
setLocalDatabaseClearer(() => StorageService.clearCache());

/** Lets a component tree (or a test) use another outbox than the page-wide one. */
export const outboxKey: InjectionKey<OutboxServiceApi> = Symbol('outbox');

export interface UseOutbox
  extends Pick<
    OutboxServiceApi,
    | 'queueMessage'
    | 'holdMessage'
    | 'release'
    | 'hasQueued'
    | 'retryMessage'
    | 'discardMessage'
    | 'itemsOf'
    | 'flushOutbox'
    | 'refreshPendingCount'
    | 'notifySocketConnected'
    | 'whenIdle'
  > {
  isOnline: ComputedRef<boolean>;
  pendingCount: ComputedRef<number>;
  failedCount: ComputedRef<number>;
  isFlushing: ComputedRef<boolean>;
  onMessageSent: OutboxServiceApi['onMessageSent'];
  onStatusChange: OutboxServiceApi['onStatusChange'];
  onMessageFailed: OutboxServiceApi['onMessageFailed'];
  onConversationRenamed: OutboxServiceApi['onConversationRenamed'];
}

/**
 * The outbox's operations with read-only views of its state. Listeners
 * registered through it are removed when the calling component (or effect
 * scope) goes away, so a remounted page does not register twice.
 */
export function useOutbox(): UseOutbox {
  const outbox = (hasInjectionContext() && inject(outboxKey, null)) || OutboxService;
  const scoped = <L>(register: (listener: L) => () => void) => (listener: L) => {
    const remove = register(listener);
    if (getCurrentScope()) onScopeDispose(remove);
    return remove;
  };
  return {
    isOnline: computed(() => outbox.state.isOnline),
    pendingCount: computed(() => outbox.state.pendingCount),
    failedCount: computed(() => outbox.state.failedCount),
    isFlushing: computed(() => outbox.state.isFlushing),
    queueMessage: outbox.queueMessage,
    holdMessage: outbox.holdMessage,
    release: outbox.release,
    hasQueued: outbox.hasQueued,
    retryMessage: outbox.retryMessage,
    discardMessage: outbox.discardMessage,
    itemsOf: outbox.itemsOf,
    flushOutbox: outbox.flushOutbox,
    refreshPendingCount: outbox.refreshPendingCount,
    notifySocketConnected: outbox.notifySocketConnected,
    whenIdle: outbox.whenIdle,
    onMessageSent: scoped(outbox.onMessageSent),
    onStatusChange: scoped(outbox.onStatusChange),
    onMessageFailed: scoped(outbox.onMessageFailed),
    onConversationRenamed: scoped(outbox.onConversationRenamed),
  };
}

/**
 * Flushes the outbox whenever the realtime socket is, or becomes, connected
 * (pass the socket store's connected flag). Returns the stop function; inside
 * a component it stops with it.
 */
export function flushWhenSocketConnects(connected: WatchSource<boolean>, outbox: OutboxServiceApi = OutboxService) {
  return watch(
    connected,
    (now, before) => {
      if (now && !before) void outbox.notifySocketConnected();
    },
    { immediate: true },
  );
}
