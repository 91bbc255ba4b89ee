// The internal team chat's rules as plain functions: who the teammates and
// topics are, who may see a row, the direct-message ids, read marks and the
// removed-topic memory, unread counts and display names. The page keeps the
// state; these functions only read it.

import { md5Utf16 } from '../../core/i18n/md5';
import { readMarksKey } from '../../core/alerts/unread';
import type { Gvars } from '../../core/stores/gvars';
import type { MessageRecord } from '../types';

export const REMOVED_MAX_AGE_MS = 604_800_000;
export const PREVIEW_LENGTH = 70;

/** An internal conversation row: a direct conversation, a topic or a shared channel. */
export interface InternalRow {
  id?: string;
  _id?: string;
  i?: string;
  /** channel code ("it", or a shared channel's) */
  c?: string;
  oc?: string;
  /** the peer's id (direct), the topic id (topics) */
  tc?: string;
  n?: string;
  b?: string;
  d?: number;
  ur?: number | boolean | string;
  /** a topic id, or the two user ids of a direct conversation */
  g?: string | string[];
  /** member user ids */
  gr?: string[];
  /** last sender */
  s?: string;
  /** "i" topic, "sc" shared channel */
  t?: string;
  u?: string;
  /** unsent text of the box */
  nm?: string;
  desc?: string;
  private?: boolean | number | string;
  is_private?: boolean | number | string;
  is_shared?: boolean | number | string;
  chan_type?: string;
  creator?: string;
  f?: string;
  /** Client: made on this page before the platform knows the conversation. */
  isTemp?: boolean;
  [key: string]: unknown;
}

export interface TeamUser {
  id: string;
  n: string;
  e: string;
  iga: string[];
}

export interface RemovedTopic {
  id: string;
  n: string;
  desc?: string;
  removedAt: number;
  is_shared?: unknown;
  chan_type?: string;
  c?: string;
  t?: string;
  gr: string[];
}

export type Groups = Record<string, Record<string, unknown>>;

/** What the rules need to know about the user and the organisation. */
export interface ChatContext {
  userId: string;
  email: string;
  gvars: Gvars;
  groups: Groups;
  teamUsers: readonly TeamUser[];
  removed: Record<string, RemovedTopic>;
  rows: readonly InternalRow[];
  /** milliseconds */
  now: number;
}

export const text = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');
const truthy = (v: unknown) => v === true || v === 1 || v === '1' || v === 'true';
const isObject = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);

/** A list of ids from a list, or a single id; anything else is empty. */
export function ids(v: unknown): string[] {
  if (Array.isArray(v)) return v.map(text).filter(Boolean);
  const one = text(v);
  return one ? [one] : [];
}

// ---- the user ------------------------------------------------------------------------------

function roleCodes(v: unknown): string[] {
  if (Array.isArray(v)) return v.map(text);
  if (isObject(v)) return Object.keys(v);
  if (typeof v === 'string') return v.split(/[\s,;|]+/);
  return [];
}

/** Administrator: a super-user flag, the role "admin" or "owner", or "a"/"su" in a role list. */
export function isAdministrator(g: Gvars | null | undefined): boolean {
  if (!g) return false;
  if (g.su === true || g.is_super === true || g.isSuper === true) return true;
  if (g.role === 'admin' || g.role === 'owner' || g.UROLE === 'admin') return true;
  return [g.R, g.r, g.roles].some((list) => roleCodes(list).some((c) => c === 'a' || c === 'su'));
}

/** The user's own name for messages others read ("A user" when the record has none). */
export function ownName(g: Gvars, groups: Groups, userId: string, fallback = 'A user'): string {
  const first = text(g.nf) || text(g.first);
  const last = text(g.nl) || text(g.last);
  return (
    text(g.UN) ||
    text(g.NAME) ||
    [first, last].filter(Boolean).join(' ') ||
    text(groups[userId]?.n) ||
    text(g.u) ||
    text(g.e) ||
    fallback
  );
}

// ---- teammates -----------------------------------------------------------------------------

/** The name of a team member record: first and last name, else the user name, else "User " + id. */
export function teamUserName(u: Record<string, unknown>, id: string): string {
  const nf = text(u.nf);
  const nl = text(u.nl);
  if (nf && nl) return `${nf} ${nl}`;
  return text(u.u) || nf || nl || text(u.n) || `User ${id}`;
}

/** The groups map's users merged with the team list, sorted by name. */
export function mergeTeamUsers(groups: Groups, list: unknown): TeamUser[] {
  const byId = new Map<string, TeamUser>();
  for (const [key, g] of Object.entries(groups)) {
    if (!isObject(g) || g.t !== 'u') continue;
    const id = text(g.id) || key;
    byId.set(id, { id, n: text(g.n) || `User ${id}`, e: text(g.e), iga: ids(g.iga) });
  }
  for (const raw of Array.isArray(list) ? list : []) {
    if (!isObject(raw)) continue;
    const id = text(raw.id) || text(raw._id);
    if (!id) continue;
    const known = byId.get(id);
    byId.set(id, {
      id,
      n: teamUserName(raw, id),
      e: text(raw.e) || known?.e || '',
      iga: known?.iga.length ? known.iga : ids(raw.iga),
    });
  }
  return [...byId.values()].sort((a, b) => a.n.localeCompare(b.n));
}

// ---- ids -----------------------------------------------------------------------------------

/** The id two users' direct conversation has on both sides: MD5 of the sorted ids joined by ":", 24 hex digits. */
export function getDeterministicDmId(a: string, b: string): string {
  return md5Utf16([a, b].sort().join(':')).slice(0, 24);
}

export const rowId = (r: InternalRow): string => text(r.id) || text(r._id) || text(r.i);
export const rowSender = (r: InternalRow): string => text(r.s) || text(r.f);

/** A topic or shared channel (not a direct conversation). */
export function isChannel(row: InternalRow | undefined, groups: Groups = {}): boolean {
  if (!row) return false;
  if (row.t === 'i' || row.t === 'sc' || truthy(row.is_shared)) return true;
  if (row.chan_type && row.chan_type !== 'dm') return true;
  const id = rowId(row);
  if (groups[id]?.t === 'i') return true;
  return typeof row.g === 'string' && row.g !== '' && row.g === id;
}

/** Whether a direct row is the conversation of the user and `peer`. */
export function isDmWith(row: InternalRow, userId: string, peer: string, groups: Groups = {}): boolean {
  if (isChannel(row, groups)) return false;
  const gr = ids(row.gr);
  if (gr.length === 2 && gr.includes(userId) && gr.includes(peer) && userId !== peer) return true;
  if (row.tc === peer) return true;
  return row.tc === userId && rowSender(row) === peer;
}

/** The conversation id for a peer: an existing direct row (local ones last), else the deterministic id. */
export function getDmConvoId(peer: string, rows: readonly InternalRow[], userId: string, groups: Groups = {}): string {
  const matches = rows.filter((r) => isDmWith(r, userId, peer, groups));
  const found = matches.find((r) => !r.isTemp) ?? matches[0];
  return found ? rowId(found) : getDeterministicDmId(userId, peer);
}

/** The other user of a direct row, when it can be told. */
export function peerOf(row: InternalRow, userId: string): string {
  const other = ids(row.gr).find((id) => id !== userId);
  if (other) return other;
  if (row.tc && row.tc !== userId) return row.tc;
  const s = rowSender(row);
  return s && s !== userId ? s : '';
}

// ---- local memory --------------------------------------------------------------------------

export const removedTopicsKey = (userId: string) => `quillmere_removed_topics_${userId || 'me'}`;

function readJson(key: string): Record<string, unknown> {
  try {
    const raw = globalThis.localStorage?.getItem(key);
    const parsed: unknown = raw ? JSON.parse(raw) : null;
    return isObject(parsed) ? parsed : {};
  } catch {
    return {};
  }
}

function writeJson(key: string, value: unknown): void {
  try {
    globalThis.localStorage?.setItem(key, JSON.stringify(value));
  } catch {
    /* storage full or disabled: kept for this page only */
  }
}

export function loadReadTimestamps(userId: string): Record<string, number> {
  const out: Record<string, number> = {};
  for (const [k, v] of Object.entries(readJson(readMarksKey(userId || 'me')))) {
    const n = Number(v);
    if (Number.isFinite(n)) out[k] = n;
  }
  return out;
}

export function saveReadTimestamps(userId: string, marks: Record<string, number>): void {
  writeJson(readMarksKey(userId || 'me'), marks);
}

/** The removed-topic memory; entries older than 7 days are dropped (and the stored copy with them). */
export function loadRemovedTopics(userId: string, now: number): Record<string, RemovedTopic> {
  const raw = readJson(removedTopicsKey(userId));
  const out: Record<string, RemovedTopic> = {};
  let dropped = false;
  for (const [id, v] of Object.entries(raw)) {
    const at = isObject(v) ? Number(v.removedAt) : NaN;
    if (!isObject(v) || !Number.isFinite(at) || now - at > REMOVED_MAX_AGE_MS) {
      dropped = true;
      continue;
    }
    out[id] = { ...(v as unknown as RemovedTopic), id, n: text(v.n), gr: ids(v.gr), removedAt: at };
  }
  if (dropped) saveRemovedTopics(userId, out);
  return out;
}

export function saveRemovedTopics(userId: string, removed: Record<string, RemovedTopic>): void {
  writeJson(removedTopicsKey(userId), removed);
}

export function isRemovedRecently(id: string, ctx: Pick<ChatContext, 'removed' | 'now'>): boolean {
  const entry = ctx.removed[id];
  return !!entry && ctx.now - entry.removedAt <= REMOVED_MAX_AGE_MS;
}

// ---- who may see what ------------------------------------------------------------------------

/** The topic ids the user can reach: the record's `IGA` and the user's `iga` in the groups map. */
export function accessibleIds(ctx: Pick<ChatContext, 'gvars' | 'groups' | 'userId'>): string[] {
  return [...new Set([...ids(ctx.gvars.IGA), ...ids(ctx.groups[ctx.userId]?.iga)])];
}

// The set is asked for once per topic a view checks; it is kept while the groups map and the team are the same objects.
let userSetCache: { userId: string; groups: Groups; teamUsers: readonly TeamUser[]; set: Set<string> } | null = null;
function userIdSet(ctx: ChatContext): Set<string> {
  const c = userSetCache;
  if (c && c.userId === ctx.userId && c.groups === ctx.groups && c.teamUsers === ctx.teamUsers) return c.set;
  const set = new Set<string>();
  if (ctx.userId) set.add(ctx.userId);
  for (const [key, g] of Object.entries(ctx.groups)) if (isObject(g) && g.t === 'u') set.add(text(g.id) || key);
  for (const u of ctx.teamUsers) set.add(u.id);
  userSetCache = { userId: ctx.userId, groups: ctx.groups, teamUsers: ctx.teamUsers, set };
  return set;
}

/**
 * The users who may see a topic: its member list (user ids only), else the
 * list of the loaded row, the removed memory or the groups entry, else the
 * team users whose accessible ids hold it. Stored back into the row's `gr`.
 */
export function getUserVisibilityList(row: InternalRow, ctx: ChatContext): string[] {
  const users = userIdSet(ctx);
  const onlyUsers = (v: unknown) => ids(v).filter((id) => users.has(id));
  const id = rowId(row);
  let list = onlyUsers(row.gr);
  if (!list.length) list = onlyUsers(row.g);
  if (!list.length) {
    const loaded = ctx.rows.find((r) => r !== row && rowId(r) === id);
    const fromGroups = ctx.groups[id];
    for (const source of [loaded?.gr, ctx.removed[id]?.gr, fromGroups?.gr]) {
      list = onlyUsers(source);
      if (list.length) break;
    }
  }
  if (!list.length && id) {
    list = ctx.teamUsers.filter((u) => u.iga.includes(id)).map((u) => u.id);
    if (ctx.userId && !list.includes(ctx.userId) && accessibleIds(ctx).includes(id) && !isRemovedRecently(id, ctx)) list.push(ctx.userId);
  }
  // Written only when it differs: rows are reactive, and a fresh equal list would wake every view of them.
  const had = ids(row.gr);
  if (list.length && (had.length !== list.length || had.some((id, k) => id !== list[k]))) row.gr = list;
  return list;
}

/** Whether the user may see a row (and its messages). */
export function canUserViewChannel(row: InternalRow, ctx: ChatContext): boolean {
  if (!ctx.userId) return true;
  if (!isChannel(row, ctx.groups)) {
    const gr = ids(row.gr);
    return gr.length === 0 || gr.includes(ctx.userId);
  }
  const id = rowId(row);
  if (isRemovedRecently(id, ctx)) return false;
  const visible = getUserVisibilityList(row, ctx);
  if (visible.length) {
    if (visible.includes(ctx.userId)) return true;
    const email = ctx.email.toLowerCase();
    return !!email && ctx.teamUsers.some((u) => u.e.toLowerCase() === email && visible.includes(u.id));
  }
  const reach = accessibleIds(ctx);
  if (reach.includes(id)) return true;
  const priv = truthy(row.private) || truthy(row.is_private) || truthy(ctx.groups[id]?.private);
  return !(priv || (reach.length > 0 && !isAdministrator(ctx.gvars)));
}

// ---- topics ------------------------------------------------------------------------------------

const SLACK = new Set(['slack', 'sc', 'sl']);
const TEAMS = new Set(['msteams', 'teams', 'mst', 'mt']);

export function chanTypeOf(entry: Record<string, unknown>): 'slack' | 'msteams' | 'shared' | 'internal' {
  const c = text(entry.c).toLowerCase();
  const given = text(entry.chan_type);
  if (given === 'slack' || given === 'msteams' || given === 'shared' || given === 'internal') return given;
  if (SLACK.has(c)) return 'slack';
  if (TEAMS.has(c)) return 'msteams';
  return truthy(entry.is_shared) ? 'shared' : 'internal';
}

/** A groups entry that is an internal topic (inboxes share the kind "i" and are marked `topic: false`). */
export const isTopicEntry = (g: unknown): g is Record<string, unknown> => isObject(g) && g.t === 'i' && g.topic !== false;

/**
 * The sidebar's topics: the groups map's topics the user may view, the
 * connected shared channels, and loaded channel rows; removed ones left out.
 */
export function buildTopics(ctx: ChatContext, channels: readonly unknown[]): InternalRow[] {
  const out = new Map<string, InternalRow>();
  for (const [key, g] of Object.entries(ctx.groups)) {
    if (!isTopicEntry(g)) continue;
    const id = text(g.id) || key;
    const row: InternalRow = { id, n: text(g.n), c: 'it', g: id, gr: ids(g.gr), desc: text(g.desc), private: truthy(g.private), t: 'i', chan_type: 'internal' } as InternalRow;
    if (g.creator !== undefined) row.creator = text(g.creator);
    if (canUserViewChannel(row, ctx)) out.set(id, row);
  }
  for (const ch of channels) {
    if (!isObject(ch)) continue;
    const c = text(ch.c).toLowerCase();
    if (!(truthy(ch.is_shared) || SLACK.has(c) || TEAMS.has(c))) continue;
    const id = text(ch.id) || text(ch._id);
    if (!id || out.has(id)) continue;
    const type = chanTypeOf(ch);
    const name = text(ch.n) || (type === 'slack' ? 'Slack Connect' : type === 'msteams' ? 'Teams External' : 'Shared Channel');
    out.set(id, { id, n: name, c: c || 'it', g: id, gr: ids(ch.gr), t: 'sc', is_shared: true, chan_type: type, desc: text(ch.desc) } as InternalRow);
  }
  for (const r of ctx.rows) {
    const id = rowId(r);
    if (!id || out.has(id) || !isChannel(r, ctx.groups) || !canUserViewChannel({ ...r }, ctx)) continue;
    out.set(id, { ...r, chan_type: r.chan_type || chanTypeOf(r) });
  }
  for (const id of out.keys()) if (isRemovedRecently(id, ctx)) out.delete(id);
  return [...out.values()].sort((a, b) => text(a.n).localeCompare(text(b.n)));
}

// ---- unread counts ------------------------------------------------------------------------------

export interface UnreadInput {
  userId: string;
  email: string;
  readTs: Record<string, number>;
  /** Loaded messages per conversation id. */
  messages: Record<string, Record<string, MessageRecord>>;
}

const seconds = (v: unknown): number => {
  const n = typeof v === 'number' ? v : Number(v);
  if (!Number.isFinite(n)) return 0;
  return n > 100_000_000_000 ? n / 1000 : n;
};

const isOwnSender = (s: string, u: Pick<UnreadInput, 'userId' | 'email'>) => s === 's' || (!!u.userId && s === u.userId) || (!!u.email && s === u.email);

/** Unread messages of one row, against the read mark of the row, its topic or its peer (`key`). */
export function rowUnread(row: InternalRow, key: string, u: UnreadInput): number {
  if (isOwnSender(rowSender(row), u)) return 0;
  const id = rowId(row);
  const mark = Math.max(u.readTs[key] ?? 0, u.readTs[id] ?? 0, typeof row.g === 'string' ? (u.readTs[row.g] ?? 0) : 0);
  const d = seconds(row.d);
  if (mark > 0 && d > 0 && mark >= d) return 0;
  const loaded = u.messages[id];
  if (loaded && Object.keys(loaded).length) {
    return Object.values(loaded).filter((m) => !isOwnSender(text(m.s) || text(m.f), u) && seconds(m.d) > mark && m.st !== 'read').length;
  }
  if (typeof row.ur === 'number') return Math.max(0, row.ur);
  return row.ur ? 1 : 0;
}

/** The rows of a topic: by id, `g`, `tc` or member lists. */
export function topicRows(topicId: string, rows: readonly InternalRow[]): InternalRow[] {
  return rows.filter((r) => rowId(r) === topicId || ids(r.g).includes(topicId) || r.tc === topicId || ids(r.gr).includes(topicId));
}

/** The rows of the direct conversation with `peer`. */
export function peerRows(peer: string, rows: readonly InternalRow[], userId: string, groups: Groups = {}): InternalRow[] {
  const dm = getDeterministicDmId(userId, peer);
  return rows.filter((r) => (rowId(r) === dm && !isChannel(r, groups)) || isDmWith(r, userId, peer, groups));
}

export function getUnreadCount(target: { topic?: string; peer?: string }, rows: readonly InternalRow[], u: UnreadInput, groups: Groups = {}): number {
  if (target.topic) return topicRows(target.topic, rows).reduce((n, r) => n + rowUnread(r, target.topic!, u), 0);
  if (target.peer) return peerRows(target.peer, rows, u.userId, groups).reduce((n, r) => n + rowUnread(r, target.peer!, u), 0);
  return 0;
}

/**
 * The unread counts of many topics and teammates at once, the same as
 * `getUnreadCount` for each of them, in one pass over the rows: each row is
 * tied to the topics and peers it can belong to, so a list of 10 000 rows
 * costs one walk instead of one walk per sidebar entry.
 */
export function getUnreadCounts(
  topicIds: readonly string[],
  peerIds: readonly string[],
  rows: readonly InternalRow[],
  u: UnreadInput,
  groups: Groups = {},
): { topics: Map<string, number>; peers: Map<string, number> } {
  const topics = new Map<string, number>(topicIds.map((id) => [id, 0]));
  const peers = new Map<string, number>(peerIds.map((id) => [id, 0]));
  const dmPeer = dmIdsOf(u.userId, peerIds);
  const me = u.userId;
  // The keys one row is tied to (each once, as the per-entry filters count it once).
  const keys: string[] = [];
  const addTopic = (k: unknown) => {
    if (typeof k === 'string' && k && topics.has(k) && !keys.includes(k)) keys.push(k);
  };
  const addPeer = (k: unknown) => {
    if (typeof k === 'string' && k && peers.has(k) && !keys.includes(k)) keys.push(k);
  };
  for (const r of rows) {
    const id = rowId(r);
    keys.length = 0;
    addTopic(id);
    if (Array.isArray(r.g)) for (const k of r.g) addTopic(text(k));
    else addTopic(text(r.g));
    addTopic(r.tc);
    if (Array.isArray(r.gr)) for (const k of r.gr) addTopic(text(k));
    else addTopic(text(r.gr));
    for (const k of keys) topics.set(k, topics.get(k)! + rowUnread(r, k, u));
    if (isChannel(r, groups)) continue;
    keys.length = 0;
    addPeer(dmPeer.get(id));
    const gr = ids(r.gr);
    if (gr.length === 2 && gr[0] !== gr[1]) {
      if (gr[0] === me) addPeer(gr[1]);
      else if (gr[1] === me) addPeer(gr[0]);
    }
    addPeer(r.tc);
    if (r.tc === me) addPeer(rowSender(r));
    for (const k of keys) peers.set(k, peers.get(k)! + rowUnread(r, k, u));
  }
  return { topics, peers };
}

// The direct-message ids of the user's peers, kept while the team stays the same.
let dmIdCache: { userId: string; peers: readonly string[]; map: Map<string, string> } | null = null;
function dmIdsOf(userId: string, peers: readonly string[]): Map<string, string> {
  if (dmIdCache && dmIdCache.userId === userId && dmIdCache.peers.length === peers.length && dmIdCache.peers.every((p, k) => p === peers[k])) return dmIdCache.map;
  const map = new Map<string, string>();
  for (const p of peers) map.set(getDeterministicDmId(userId, p), p);
  dmIdCache = { userId, peers: [...peers], map };
  return map;
}

/** The badge text: nothing for 0, "99+" above 99. */
export function formatUnreadBadge(n: number): string {
  if (!(n > 0)) return '';
  return n > 99 ? '99+' : String(n);
}

// ---- names and texts -------------------------------------------------------------------------------

export function nameOfUser(id: string, ctx: Pick<ChatContext, 'teamUsers' | 'groups'>, fallback = 'Teammate'): string {
  return ctx.teamUsers.find((u) => u.id === id)?.n || text(ctx.groups[id]?.n) || fallback;
}

/** The header's name of a row. */
export function getChatDisplayName(row: InternalRow | undefined, ctx: Pick<ChatContext, 'teamUsers' | 'groups' | 'userId' | 'gvars'>, t: (s: string) => string = (s) => s): string {
  if (!row) return '';
  if (isChannel(row, ctx.groups)) return text(row.n) || text(ctx.groups[rowId(row)]?.n) || t('Group Topic');
  const peer = peerOf(row, ctx.userId);
  const peerName = peer ? ctx.teamUsers.find((u) => u.id === peer)?.n || text(ctx.groups[peer]?.n) : '';
  if (peerName) return peerName;
  const own = [text(ctx.gvars.UNAME), text(ctx.gvars.UN), text(ctx.gvars.NAME)].filter(Boolean);
  if (row.n && !own.includes(text(row.n))) return text(row.n);
  return t('Direct Message');
}

/** A row's preview of a text: 70 characters and "...". */
export function previewText(body: string): string {
  return body.length > PREVIEW_LENGTH ? body.slice(0, PREVIEW_LENGTH) + '...' : body;
}
