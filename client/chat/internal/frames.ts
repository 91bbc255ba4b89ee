// What a realtime frame means for the internal chat. `interpretInternalFrame`
// tries the rules in a fixed order and names what the page must do; the page
// applies it. Anything malformed, foreign or not for this user is ignored.

import type { MessageRecord } from '../types';
import { canUserViewChannel, ids, isChannel, isTopicEntry, rowId, text, type ChatContext, type InternalRow } from './model';

export type Frame = Record<string, unknown>;

export type CloseReason = 'removed' | 'self' | 'denied' | 'deleted' | 'silent';

export type InternalAction =
  | { kind: 'ignore' }
  | { kind: 'close'; topic: string; reason: CloseReason; name: string; by?: string; byName?: string }
  | {
      kind: 'membership';
      topic: string;
      name: string;
      gr: string[];
      added: string[];
      removed: string[];
      by: string;
      /** the user left or was removed */
      selfRemoved: boolean;
      /** the user joined */
      selfAdded: boolean;
    }
  | { kind: 'deleted'; topic: string; name: string; reason: 'silent' | 'deleted'; by: string; byName: string; had: boolean }
  | { kind: 'typing'; conv: string; typer: string; name: string; on: boolean }
  | { kind: 'read'; conv: string; st: string }
  | { kind: 'rpi'; temp: string; id: string; conv: string }
  | { kind: 'message'; message: MessageRecord; conv: string; topic: boolean; counted: boolean };

export interface InternalFrameContext extends ChatContext {
  orgId: string;
  /** The conversation shown ('' for none). */
  shownId: string;
  hasFocus: boolean;
  /** The topics the sidebar lists. */
  topics: readonly InternalRow[];
}

const IGNORE: InternalAction = { kind: 'ignore' };
const isObject = (v: unknown): v is Frame => !!v && typeof v === 'object' && !Array.isArray(v);
const kinds = (f: Frame): unknown[] => [f.a, f.type, f.action];
const hasKind = (f: Frame, k: string) => kinds(f).includes(k);
const truthy = (v: unknown) => v === true || v === 1 || v === '1' || v === 'true';

/** Examines one frame. */
export function interpretInternalFrame(frame: unknown, ctx: InternalFrameContext): InternalAction {
  if (!isObject(frame)) return IGNORE;
  const f = frame;
  if (f.oc === 'ai-assistant' || f.oc === 'ai-copilot') return IGNORE;
  const me = ctx.userId;

  if (hasKind(f, 'topic_member_removed') || f.action === 'topic_left' || f.type === 'topic_left') {
    const who = text(f.uid) || text(f.u) || text(f.s);
    const topic = text(f.topicId) || text(f.c) || text(f.id);
    if (!topic || !who || who !== me) return IGNORE;
    const left = f.action === 'topic_left' || f.type === 'topic_left';
    return { kind: 'close', topic, reason: left ? 'self' : 'removed', name: text(f.topicName) || text(f.n) };
  }

  if (hasKind(f, 'channel_membership') || f.a === 'ugr') return membership(f, ctx);

  if (hasKind(f, 'channel_deleted') || ((f.ty === 'inbox' || f.type === 'inbox') && f.a === 'd')) {
    if (foreign(f, ctx)) return IGNORE;
    const topic = text(f.c) || text(f.id);
    if (!topic) return IGNORE;
    const by = text(f.by);
    const had = ids(ctx.gvars.IGA).includes(topic) || ctx.rows.some((r) => rowId(r) === topic) || ids(f.gr).includes(me);
    return { kind: 'deleted', topic, name: text(f.n) || text(f.topicName), reason: by && by === me ? 'silent' : 'deleted', by, byName: text(f.by_name), had };
  }

  if (hasKind(f, 'typing')) {
    const typer = text(f.s) || text(f.f);
    const conv = text(f.c);
    if (!conv || !typer || typer === me) return IGNORE;
    const on = !(f.typing === false || f.typing === 0 || f.typing === '0');
    return { kind: 'typing', conv, typer, name: text(f.name), on };
  }

  if (hasKind(f, 'msg_status') || hasKind(f, 'chat_read') || f.b === 'chat_read') {
    const conv = text(f.c);
    return conv ? { kind: 'read', conv, st: text(f.st) || 'read' } : IGNORE;
  }

  if (f.rpi !== undefined) {
    const temp = text(f.rpi);
    const id = text(f.i);
    const conv = text(f.c);
    return temp && id && conv ? { kind: 'rpi', temp, id, conv } : IGNORE;
  }

  return message(f, ctx);
}

function foreign(f: Frame, ctx: InternalFrameContext): boolean {
  const os = text(f.os);
  return !!os && !!ctx.orgId && os.toLowerCase() !== ctx.orgId.toLowerCase();
}

function membership(f: Frame, ctx: InternalFrameContext): InternalAction {
  if (foreign(f, ctx)) return IGNORE;
  const topic = text(f.c) || text(f.id);
  if (!topic) return IGNORE;
  const me = ctx.userId;
  // Only real lists count: a malformed member list must not read as "the user was removed".
  const gr = Array.isArray(f.gr) ? ids(f.gr) : [];
  const row = ctx.rows.find((r) => rowId(r) === topic);
  const old = ids(row?.gr ?? ctx.groups[topic]?.gr);
  const added = Array.isArray(f.added) ? ids(f.added) : gr.filter((id) => !old.includes(id));
  const removed = Array.isArray(f.removed) ? ids(f.removed) : gr.length ? old.filter((id) => !gr.includes(id)) : [];
  const selfRemoved = removed.includes(me) || (gr.length > 0 && !gr.includes(me) && !added.includes(me));
  const selfAdded = !selfRemoved && (added.includes(me) || (gr.includes(me) && !row));
  const name = text(f.n) || text(f.topicName) || text(row?.n) || text(ctx.groups[topic]?.n);
  return { kind: 'membership', topic, name, gr, added, removed, by: text(f.by), selfRemoved, selfAdded };
}

function message(f: Frame, ctx: InternalFrameContext): InternalAction {
  const conv = text(f.c);
  const id = text(f.i);
  if (!conv || !id || (f.b === undefined && f.me === undefined)) return IGNORE;
  if (f.oc !== undefined && f.oc !== 'it') return IGNORE;
  if (foreign(f, ctx)) return IGNORE;
  const me = ctx.userId;
  const target = text(f.t);
  const row = ctx.rows.find((r) => rowId(r) === conv);
  const topicIds = new Set(ctx.topics.map(rowId));
  const topic =
    truthy(f.is_group) ||
    isChannel(row, ctx.groups) ||
    topicIds.has(conv) ||
    (!!target && topicIds.has(target)) ||
    isTopicEntry(ctx.groups[conv]) ||
    (!!target && isTopicEntry(ctx.groups[target])) ||
    (!!target && target === conv);
  const sender = text(f.s) || text(f.f);
  if (topic) {
    const known = row ?? ctx.topics.find((t) => rowId(t) === conv);
    const probe: InternalRow = known
      ? { ...known }
      : { id: conv, c: 'it', t: 'i', g: conv, gr: ids(f.gr), private: truthy(f.private) || truthy(ctx.groups[conv]?.private) };
    if (!known && !ids(f.gr).length && !ctx.groups[conv]) {
      // A topic this user has never heard of: only an open one from this organisation could be theirs.
      if (probe.private) return IGNORE;
    }
    if (!canUserViewChannel(probe, { ...ctx, rows: ctx.rows.filter((r) => r !== row) })) return IGNORE;
  } else {
    const gr = ids(f.gr);
    if (gr.length && !gr.includes(me)) return IGNORE;
    const to = target || text(f.to);
    if (sender !== me && to && to !== me && to !== conv) return IGNORE;
  }
  const mine = !!me && sender === me;
  const counted = !mine && (conv !== ctx.shownId || !ctx.hasFocus);
  return { kind: 'message', message: { ...f, c: conv, id, i: id } as MessageRecord, conv, topic, counted };
}
