// What the chat workspace carries from the embedded bundle to the live client
// when the window moves: the outbox is sent first (while the bundle's storage,
// where it lives, can still be read), then the kept drafts and the text in the
// open conversation's composer travel with the window and are put back in the
// live client: the drafts into the page's draft store, the text into the
// composer of the same conversation, which is opened again.

import { handover as pageHandover, type Handover } from '../../core/offline/handover';
import type { Drafts } from './drafts';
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
  /** The page's drafts by conversation id. */
  drafts: Drafts;
  selectedId(): string;
  select(id: string): void;
  /** The mounted composer's text, or null when no composer is mounted. */
  composerText(): string | null;
  /** Fills the mounted composer when empty; false when none is mounted. */
  fillComposer(text: string): boolean;
}

/** Every kept draft and the open conversation's current text. */
export function collectChatPart(view: ChatHandoverView): ChatPart | undefined {
  const openId = view.selectedId();
  const kept = view.drafts.allDrafts();
  const typed = openId ? view.composerText() ?? kept[openId] ?? '' : '';
  const drafts = Object.entries(kept)
    .filter(([id, text]) => id && text && id !== openId)
    .map(([id, text]) => ({ id, text }));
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
 * Puts `part` back. Text already kept for a conversation, or already in the
 * open composer, is never replaced. A composer not mounted yet shows the
 * open conversation's draft when it mounts.
 */
export function restoreChatPart(part: ChatPart, view: ChatHandoverView): void {
  const keep = ({ id, text }: ChatDraft): void => {
    if (!view.drafts.readDraft(id)) view.drafts.writeDraft(id, text);
  };
  part.drafts.forEach(keep);
  const open = part.open;
  if (!open) return;
  if (view.selectedId() !== open.id) {
    // The composer on screen is another conversation's: the text waits in the
    // draft store for the composer of this one.
    view.select(open.id);
    keep(open);
  } else if (!view.fillComposer(open.text)) {
    keep(open);
  }
}

export interface BundleHandoverDeps {
  view: ChatHandoverView;
  outbox: Pick<OutboxServiceApi, 'notifySocketConnected' | 'whenIdle'>;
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
  const removeArrival = h.onArrival(CHAT_PART, (raw) => {
    const part = readChatPart(raw);
    if (part) restoreChatPart(part, deps.view);
  });
  return () => {
    removeLeaving();
    removeArrival();
  };
}
