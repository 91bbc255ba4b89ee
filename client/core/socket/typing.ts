// Who is typing and which teammates are on a conversation, as plain values.
// Every change returns a new map (copy and replace) so that views observing
// the store re-render; nothing here keeps timers or reads the clock itself.

export interface TypingEntry {
  name: string;
  /** milliseconds since the epoch */
  until: number;
}

/** conversation id → (user id → entry) */
export type TypingState = Record<string, Record<string, TypingEntry>>;

export interface Participant {
  uid: string;
  name: string;
  avatar: string;
  /** milliseconds since the epoch */
  ts: number;
}

export interface ThreadCollision {
  viewers: Record<string, Participant>;
  typers: Record<string, Participant>;
}

/** conversation id → viewers and typers */
export type Collisions = Record<string, ThreadCollision>;

export type Role = 'viewers' | 'typers';

/** Viewers count for 35 s and typers for 6 s after their last frame. */
export const VIEWER_MAX_AGE_MS = 35_000;
export const TYPER_MAX_AGE_MS = 6_000;

/** A map's own entry (ids come from frames: "constructor" must not find a prototype member). */
export function ownEntry<T>(map: Record<string, T>, key: string): T | undefined {
  return Object.hasOwn(map, key) ? map[key] : undefined;
}

/** Sets (entry) or removes (null) one user's typing entry; an emptied conversation disappears. */
export function putTyping(state: TypingState, conv: string, uid: string, entry: TypingEntry | null): TypingState {
  const users = { ...(ownEntry(state, conv) ?? {}) };
  if (entry) users[uid] = entry;
  else delete users[uid];
  const next = { ...state };
  if (Object.keys(users).length) next[conv] = users;
  else delete next[conv];
  return next;
}

/** Removes one user's entry, or the whole conversation without a user. */
export function clearTypingIn(state: TypingState, conv: string, uid?: string): TypingState {
  const users = ownEntry(state, conv);
  if (!users) return state;
  if (uid !== undefined) return Object.hasOwn(users, uid) ? putTyping(state, conv, uid, null) : state;
  const next = { ...state };
  delete next[conv];
  return next;
}

/** Names of the users whose typing entry lies in the future. */
export function activeTypingNames(state: TypingState, conv: string, now: number): string[] {
  const users = ownEntry(state, conv);
  if (!users) return [];
  return Object.values(users)
    .filter((e) => e.until > now)
    .map((e) => e.name);
}

export interface TypingTexts {
  isTyping: string;
  and: string;
  areTyping: string;
  several: string;
}

/** "Ann is typing...", "Ann and Bo are typing...", "Several people are typing..."; names repeated once. */
export function typingText(names: string[], texts: TypingTexts): string {
  const unique = [...new Set(names)];
  if (unique.length === 0) return '';
  if (unique.length === 1) return `${unique[0]} ${texts.isTyping}`;
  if (unique.length === 2) return `${unique[0]} ${texts.and} ${unique[1]} ${texts.areTyping}`;
  return texts.several;
}

/** Sets (entry) or removes (null) a viewer or typer of a conversation. */
export function putParticipant(state: Collisions, conv: string, role: Role, uid: string, entry: Participant | null): Collisions {
  const thread = ownEntry(state, conv) ?? { viewers: {}, typers: {} };
  const group = { ...thread[role] };
  if (entry) group[uid] = entry;
  else delete group[uid];
  return { ...state, [conv]: { ...thread, [role]: group } };
}

/** Participants other than `me` whose last frame is younger than `maxAge`; old entries are filtered here, never timed out. */
export function freshParticipants(state: Collisions, conv: string, role: Role, me: string, maxAge: number, now: number): Participant[] {
  const group = ownEntry(state, conv)?.[role];
  if (!group) return [];
  return Object.values(group).filter((p) => p.uid !== me && now - p.ts < maxAge);
}

export interface CollisionStatus {
  hasCollision: boolean;
  isTyping: boolean;
  isViewing: boolean;
  typers: Participant[];
  viewers: Participant[];
  /** typers first (each marked typing), then viewers not already listed */
  allParticipants: (Participant & { typing: boolean })[];
  primaryTyperName: string;
  primaryViewerName: string;
  primaryTyperAvatar: string;
  primaryViewerAvatar: string;
}

export function collisionStatus(typers: Participant[], viewers: Participant[]): CollisionStatus {
  const typing = new Set(typers.map((p) => p.uid));
  const allParticipants = [
    ...typers.map((p) => ({ ...p, typing: true })),
    ...viewers.filter((p) => !typing.has(p.uid)).map((p) => ({ ...p, typing: false })),
  ];
  return {
    hasCollision: allParticipants.length > 0,
    isTyping: typers.length > 0,
    isViewing: viewers.length > 0,
    typers,
    viewers,
    allParticipants,
    primaryTyperName: typers[0]?.name ?? '',
    primaryViewerName: viewers[0]?.name ?? '',
    primaryTyperAvatar: typers[0]?.avatar ?? '',
    primaryViewerAvatar: viewers[0]?.avatar ?? '',
  };
}
