// What the core does with each incoming frame, in order: publish it to the
// pages, then keep its own state (topic membership, unread counters, teammate
// and contact presence, the version code) and run the organisation-wide
// commands. A frame that is not a JSON object is dropped with a console line;
// nothing a frame carries can throw out of here.

import { isSuperUser, type Gvars } from '../stores/gvars';
import { hasKind, isControlFrame, isNewMessage, isOwnFrame, isPlainObject, listField, textField, ALL, SELF, type Frame, type Me } from './frames';

export type GroupsMap = Record<string, Record<string, unknown>>;

export interface FrameContext {
  /** dispatch: every page watching the socket store sees the frame */
  publish(frame: Frame): void;
  me(): Me;
  record(): Gvars;
  setRecord(record: Gvars): void;
  groups(): GroupsMap;
  setGroups(groups: GroupsMap): void;
  /** one more unread message (internal chat or customer conversation) */
  countNewMessage(internal: boolean): void;
  refreshUnreadCounts(): void;
  recordThreadViewer(conv: string, uid: string, name: string, avatar: string, on: boolean): void;
  recordThreadTyper(conv: string, uid: string, name: string, avatar: string, on: boolean): void;
  recordContactPresence(id: string, online: boolean): void;
  mergePresence(presence: Record<string, string>): void;
  /** window events ("quillmere:presence", "quillmere:vc") */
  emit(event: string, detail: unknown): void;
  reloadRecord(): Promise<void> | void;
  reloadPage(): void;
  signOut(reason: string): void;
}

/** Commands wait a random 0-3000 ms so that the windows of an organisation do not call at once. */
export const COMMAND_SPREAD_MS = 3000;
const spread = () => Math.floor(Math.random() * COMMAND_SPREAD_MS);

const truthy = (v: unknown) => v === true || v === 1 || v === '1' || v === 'true';

/** Parses one socket message and hands it through every step; returns the frame, or null when dropped. */
export function handleMessage(data: unknown, ctx: FrameContext): Frame | null {
  let parsed: unknown;
  try {
    if (typeof data !== 'string') throw new TypeError('not a text frame');
    parsed = JSON.parse(data);
  } catch (e) {
    const size = typeof data === 'string' ? data.length : 0;
    console.error(`[Socket] dropped a frame that is not JSON (${size} characters):`, (e as Error).message);
    return null;
  }
  if (!isPlainObject(parsed)) {
    console.error('[Socket] dropped a frame that is not a JSON object');
    return null;
  }
  const f = parsed as Frame;
  ctx.publish(f);
  try {
    handleFrame(f, ctx);
  } catch (e) {
    // The frame reached the pages; the core's own state simply skips it.
    console.error('[Socket] frame handling failed:', e);
  }
  return f;
}

/** Steps 2-11 of the handling of a published frame. */
export function handleFrame(f: Frame, ctx: FrameContext): void {
  if (f.type === 'channel_membership' || f.a === 'channel_membership') membership(f, ctx);
  if (hasKind(f, 'channel_deleted')) topicDeleted(f, ctx);
  if (isNewMessage(f) && !countMessage(f, ctx)) return;
  if (hasKind(f, 'chat_read') || f.b === 'chat_read') ctx.refreshUnreadCounts();
  if (hasKind(f, 'chat:viewing')) teammate(f, ctx, 'viewing');
  if (hasKind(f, 'chat:typing')) teammate(f, ctx, 'typing');
  if (hasKind(f, 'user:presence')) contactPresence(f, ctx);
  if ((f.a === 'presence' || f.type === 'presence') && isPlainObject(f.presence)) presence(f.presence, ctx);
  if (typeof f.VC === 'string' || typeof f.VC === 'number') ctx.emit('quillmere:vc', f.VC);
  command(f, ctx);
}

// ---- topic membership ---------------------------------------------------------

function withoutId(list: unknown, id: string): string[] {
  return listField(list).filter((x) => x !== id);
}

function withId(list: unknown, id: string): string[] {
  const l = listField(list);
  return l.includes(id) ? l : [...l, id];
}

/** Replaces the own user's `iga` list in the groups map (when the user has an entry). */
function ownIga(groups: GroupsMap, uid: string, change: (iga: unknown) => string[]): GroupsMap {
  const own = groups[uid];
  if (!isPlainObject(own)) return groups;
  return { ...groups, [uid]: { ...own, iga: change(own.iga) } };
}

function membership(f: Frame, ctx: FrameContext): void {
  const uid = ctx.me().id;
  const topic = textField(f.c) || textField(f.topic_id) || textField(f.id);
  if (!uid || !topic) return;
  const removed = listField(f.removed);
  const added = listField(f.added);
  const gr = listField(f.gr);
  const rec = ctx.record();
  if (removed.includes(uid) || (gr.length > 0 && !gr.includes(uid) && !added.includes(uid))) {
    let groups = { ...ctx.groups() };
    delete groups[topic];
    groups = ownIga(groups, uid, (l) => withoutId(l, topic));
    ctx.setGroups(groups);
    if (Array.isArray(rec.IGA)) ctx.setRecord({ ...rec, IGA: withoutId(rec.IGA, topic) });
  } else if (added.includes(uid) || gr.includes(uid)) {
    let groups = ownIga(ctx.groups(), uid, (l) => withId(l, topic));
    const entry = groups[topic];
    if (isPlainObject(entry) && gr.length > 0) groups = { ...groups, [topic]: { ...entry, gr } };
    ctx.setGroups(groups);
    ctx.setRecord({ ...rec, IGA: withId(rec.IGA, topic) });
  }
}

function topicDeleted(f: Frame, ctx: FrameContext): void {
  const topic = textField(f.c) || textField(f.id);
  if (!topic) return;
  const groups = ctx.groups();
  if (topic in groups) {
    const next = { ...groups };
    delete next[topic];
    ctx.setGroups(next);
  }
  const rec = ctx.record();
  if (Array.isArray(rec.IGA)) ctx.setRecord({ ...rec, IGA: withoutId(rec.IGA, topic) });
}

// ---- new messages -------------------------------------------------------------

/** Administrator for private topics: super user, role word "admin", or role code "a" or "su" in any role list. */
export function seesPrivateTopics(rec: Gvars): boolean {
  if (isSuperUser(rec)) return true;
  if (rec.role === 'admin' || rec.UROLE === 'admin') return true;
  const codes = [rec.R, rec.r, rec.roles].flatMap((v) => (Array.isArray(v) ? v : typeof v === 'string' ? v.split(/[\s,]+/) : []));
  return codes.some((c) => c === 'a' || c === 'su');
}

/**
 * Counts a new message from someone else; false when the core drops the
 * frame (an internal message the user should never have received).
 */
function countMessage(f: Frame, ctx: FrameContext): boolean {
  const me = ctx.me();
  if (isOwnFrame(f, me) || isControlFrame(f)) return true;
  const internal = f.oc === 'it' || f.chan === 'it';
  if (internal) {
    const conv = textField(f.c);
    const entry = ctx.groups()[conv];
    const topic = isPlainObject(entry) ? entry : undefined;
    const gr = listField(f.gr);
    const inGroup = truthy(f.is_group) || topic?.t === 'i' || (f.t !== undefined && conv === textField(f.t));
    if (inGroup) {
      const isPrivate = truthy(topic?.private) || truthy(f.private);
      // A topic the user has no entry for and no access to is one they are not in: its
      // frame may lack the private flag, so a member list without the user, or a
      // private mark, is enough to drop it (no count, no sound).
      const unknown = !topic?.t && !listField(ctx.record().IGA).includes(conv) && !listField(ctx.groups()[me.id]?.iga).includes(conv);
      const notMember = gr.length > 0 && !gr.includes(me.id);
      if (((isPrivate && notMember) || (unknown && (notMember || isPrivate))) && !seesPrivateTopics(ctx.record())) {
        console.warn('[ZizuVad Security] Unexpected private group message received for non-member topic:', conv);
        return false;
      }
    } else {
      const target = textField(f.t);
      const toSomeoneElse = target !== '' && target !== ALL && target !== SELF && target !== me.id;
      if (toSomeoneElse && f.s !== me.id && !gr.includes(me.id)) {
        console.warn('[ZizuVad Security] Unexpected direct message received for unauthorized recipient:', conv);
        return false;
      }
    }
  }
  ctx.countNewMessage(internal);
  return true;
}

// ---- presence -----------------------------------------------------------------

function teammate(f: Frame, ctx: FrameContext, what: 'viewing' | 'typing'): void {
  const conv = textField(f.chatId) || textField(f.c);
  const uid = textField(f.userId) || textField(f.s) || textField(f.f);
  if (!conv || !uid) return;
  const name = textField(f.userName) || textField(f.name) || textField(f.UN) || 'Colleague';
  const avatar = textField(f.avatar);
  if (what === 'viewing') {
    const on = !(f.state === false || f.viewing === false || f.a === 'stop');
    ctx.recordThreadViewer(conv, uid, name, avatar, on);
  } else {
    const on = !(f.state === false || f.typing === false || f.typing === 0 || f.typing === '0');
    ctx.recordThreadTyper(conv, uid, name, avatar, on);
  }
}

function contactPresence(f: Frame, ctx: FrameContext): void {
  const id = textField(f.userId) || textField(f.id) || textField(f.s) || textField(f.tc);
  if (!id) return;
  ctx.recordContactPresence(id, !(f.online === false || f.status === 'offline'));
}

function presence(map: Record<string, unknown>, ctx: FrameContext): void {
  const words: Record<string, string> = {};
  for (const [uid, word] of Object.entries(map)) if (typeof word === 'string') words[uid] = word;
  ctx.mergePresence(words);
  ctx.emit('quillmere:presence', map);
}

// ---- commands -----------------------------------------------------------------

function command(f: Frame, ctx: FrameContext): void {
  switch (f.a) {
    case 'reloadgvars':
      setTimeout(() => void Promise.resolve(ctx.reloadRecord()).catch((e) => console.error('[Socket] reloadgvars failed:', e)), spread());
      break;
    case 'reloadpage':
      setTimeout(() => ctx.reloadPage(), spread());
      break;
    case 'signout':
      ctx.signOut(textField(f.reason) || 'inactivity');
      break;
  }
}
