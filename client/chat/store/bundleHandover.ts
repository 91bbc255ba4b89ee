// What the chat workspace carries from the embedded bundle to the live client
// when the window moves: the outbox is sent first (while the bundle's storage,
// where it lives, can still be read), then the kept drafts (`nm`) and the text
// in the open conversation's composer travel with the window and are put back
// in the live client: the drafts into their rows, the text into the composer
// of the same conversation, which is opened again.

import { watch, type Ref } from 'vue';
import { handover as pageHandover, type Handover } from '../../core/offline/handover';
import { rowId, text as str } from '../list/rows';
import type { ConversationRow } from '../types';
import type { OutboxServiceApi } from './OutboxService';

export const CHAT_PART = 'chat';

export interface ChatDraft {
  id: string;
  text: string;
}

export interface ChatPart {
  drafts: ChatDraft[];
  /** The open conversation and the text in its composer. */
  open?: ChatDraft;
}

/** The workspace as the hand-over reads and fills it. */
export interface ChatHandoverView {
  rows(): ConversationRow[];
  selectedId(): string;
  /** The loaded row of a conversation. */
  byId(id: string): ConversationRow | undefined;
  select(id: string): void;
  /** The mounted composer's text, or null when no composer is mounted. */
  composerText(): string | null;
  /** Fills the mounted composer when empty; false when none is mounted. */
  fillComposer(text: string): boolean;
}

/** The drafts of every loaded row and the open conversation's current text. */
export function collectChatPart(view: ChatHandoverView): ChatPart | undefined {
  const openId = view.selectedId();
  const typed = openId ? view.composerText() ?? str(view.byId(openId)?.nm) : '';
  const drafts: ChatDraft[] = [];
  for (const row of view.rows()) {
    const id = rowId(row);
    const text = str(row.nm);
    if (id && text && id !== openId) drafts.push({ id, text });
  }
  const part: ChatPart = { drafts };
  if (openId && typed) part.open = { id: openId, text: typed };
  return drafts.length || part.open ? part : undefined;
}

const isDraft = (d: unknown): d is ChatDraft =>
  !!d && typeof d === 'object' && typeof (d as ChatDraft).id === 'string' && (d as ChatDraft).id !== '' && typeof (d as ChatDraft).text === 'string' && (d as ChatDraft).text !== '';

/** A part as it arrived (from another page's storage: checked, never trusted). */
export function readChatPart(part: unknown): ChatPart | null {
  if (!part || typeof part !== 'object') return null;
  const raw = part as { drafts?: unknown; open?: unknown };
  const drafts = Array.isArray(raw.drafts) ? raw.drafts.filter(isDraft).map(({ id, text }) => ({ id, text })) : [];
  const open = isDraft(raw.open) ? { id: raw.open.id, text: raw.open.text } : undefined;
  return drafts.length || open ? { drafts, ...(open ? { open } : {}) } : null;
}

/**
 * Puts what it can of `part` back and returns what is still waiting (rows not
 * loaded yet, a composer not mounted yet), or null when everything is placed.
 * Text already in a row or a box is never replaced.
 */
export function restoreChatPart(part: ChatPart, view: ChatHandoverView): ChatPart | null {
  const drafts = part.drafts.filter((d) => {
    const row = view.byId(d.id);
    if (!row) return true;
    if (!str(row.nm)) row.nm = d.text;
    return false;
  });
  let open = part.open;
  if (open && view.selectedId() === open.id) {
    if (view.fillComposer(open.text)) {
      open = undefined;
    } else {
      // Not mounted yet: the composer takes the row's draft when it mounts.
      const row = view.byId(open.id);
      if (row) {
        if (!str(row.nm)) row.nm = open.text;
        open = undefined;
      }
    }
  }
  return drafts.length || open ? { drafts, ...(open ? { open } : {}) } : null;
}

export interface BundleHandoverDeps {
  view: ChatHandoverView;
  outbox: Pick<OutboxServiceApi, 'notifySocketConnected' | 'whenIdle'>;
  /** Changes of the rows, the selection and the composer, to place what still waits. */
  changes: Ref<unknown> | (() => unknown);
  handover?: Handover;
}

/**
 * Registers the chat workspace's hand-over for as long as the calling scope
 * (the chat page) lives; returns the function that removes it.
 */
export function useBundleHandover(deps: BundleHandoverDeps): () => void {
  const h = deps.handover ?? pageHandover;
  const removeLeaving = h.onLeaving(CHAT_PART, async () => {
    // The platform answers (the move is only made then): whatever the browser's
    // own online flag says, the outbox is sent now, before its storage is left.
    await deps.outbox.notifySocketConnected();
    await deps.outbox.whenIdle();
    return collectChatPart(deps.view);
  });

  let waiting: ChatPart | null = null;
  let stopWatch: (() => void) | null = null;
  function place(): void {
    if (!waiting) return;
    waiting = restoreChatPart(waiting, deps.view);
    if (!waiting && stopWatch) {
      stopWatch();
      stopWatch = null;
    }
  }
  const removeArrival = h.onArrival(CHAT_PART, (raw) => {
    const part = readChatPart(raw);
    if (!part) return;
    waiting = waiting ? { drafts: [...waiting.drafts, ...part.drafts], open: part.open ?? waiting.open } : part;
    if (part.open && deps.view.selectedId() !== part.open.id) deps.view.select(part.open.id);
    place();
    if (waiting && !stopWatch) stopWatch = watch(deps.changes, place, { flush: 'post' });
  });
  return () => {
    removeLeaving();
    removeArrival();
    stopWatch?.();
  };
}
