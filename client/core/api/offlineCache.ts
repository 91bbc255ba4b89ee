// The response cache that lets a few start-up requests be answered while the
// platform cannot be reached. Records live in localStorage so they survive a
// restart of the desktop program.

export const OFFLINE_CACHE_PREFIX = 'qm_offline_api:';
export const OFFLINE_CACHE_HEADER = 'X-Quillmere-Offline-Cache';

export interface OfflineRecord {
  /** HTTP status of the stored answer. */
  status: number;
  /** The answer's full text, never empty. */
  body: string;
  /** Milliseconds since the epoch when the record was stored. */
  ts: number;
}

const CACHEABLE_MARKERS = [
  '/getvars', '/amiloggedin', '/js/langs/', '/js/translate/', '/proc/chat?a=init', '/proc/chat?a=list',
];

/** Whether a GET to this address may be stored and served from the cache. */
export function isOfflineCacheable(address: string): boolean {
  return CACHEABLE_MARKERS.some((m) => address.includes(m));
}

function isJsonText(text: string): boolean {
  try {
    JSON.parse(text);
    return true;
  } catch {
    return false;
  }
}

/**
 * The query key the global-variables request carries only to defeat caches.
 * Its value is random on every start, so a record keyed with it would never
 * be found again; the record is kept under the address without it.
 */
const CACHE_BREAKER = 'i';

/**
 * The cache key of an address: the address itself, except that a
 * global-variables request loses its cache breaker ("/proc2/getvars?i=x7Kp2"
 * and "/proc2/getvars?i=Qa91z" share the key "/proc2/getvars").
 */
export function offlineCacheKey(address: string): string {
  if (!address.includes('/getvars')) return address;
  const hashAt = address.indexOf('#');
  const fragment = hashAt < 0 ? '' : address.slice(hashAt);
  const beforeHash = hashAt < 0 ? address : address.slice(0, hashAt);
  const queryAt = beforeHash.indexOf('?');
  if (queryAt < 0) return address;
  const kept = beforeHash
    .slice(queryAt + 1)
    .split('&')
    .filter((pair) => pair !== '' && pair.split('=')[0] !== CACHE_BREAKER);
  return beforeHash.slice(0, queryAt) + (kept.length ? '?' + kept.join('&') : '') + fragment;
}

/** Every record's storage key; empty when storage is unavailable. */
function storedRecordKeys(): string[] {
  const keys: string[] = [];
  try {
    for (let n = 0; n < localStorage.length; n++) {
      const k = localStorage.key(n);
      if (k?.startsWith(OFFLINE_CACHE_PREFIX)) keys.push(k);
    }
  } catch {
    /* storage unavailable */
  }
  return keys;
}

function removeKeys(keys: string[]): void {
  for (const k of keys) {
    try {
      localStorage.removeItem(k);
    } catch {
      /* storage unavailable */
    }
  }
}

/**
 * Removes records stored under other spellings of the same key: those that
 * earlier clients wrote with a cache breaker, one per start, each holding a
 * copy of the session record.
 */
function pruneOtherSpellings(key: string): void {
  if (!key.includes('/getvars')) return;
  const own = OFFLINE_CACHE_PREFIX + key;
  removeKeys(
    storedRecordKeys().filter((k) => k !== own && offlineCacheKey(k.slice(OFFLINE_CACHE_PREFIX.length)) === key),
  );
}

/**
 * Stores an answer under its address. Empty bodies are skipped, and so are
 * bodies that are not JSON: every cacheable endpoint answers JSON, and a
 * portal or proxy page answered with status 200 must not replace the last
 * good record. Storage errors (quota) are ignored.
 */
export function writeOfflineCache(address: string, status: number, body: string): void {
  if (typeof body !== 'string' || body.trim() === '' || !isJsonText(body)) return;
  const key = offlineCacheKey(address);
  const record: OfflineRecord = { status: status || 200, body, ts: Date.now() };
  try {
    localStorage.setItem(OFFLINE_CACHE_PREFIX + key, JSON.stringify(record));
  } catch {
    /* storage full or unavailable: the cache is best effort */
  }
  pruneOtherSpellings(key);
}

/** The record stored under an address, or null when there is none or it cannot be read. */
export function readOfflineCache(address: string): OfflineRecord | null {
  let raw: string | null;
  try {
    raw = localStorage.getItem(OFFLINE_CACHE_PREFIX + offlineCacheKey(address));
  } catch {
    return null;
  }
  if (!raw) return null;
  try {
    const rec = JSON.parse(raw) as Partial<OfflineRecord> | null;
    if (!rec || typeof rec.body !== 'string' || rec.body === '') return null;
    const status = Number.isInteger(rec.status) ? (rec.status as number) : 200;
    return { status, body: rec.body, ts: Number(rec.ts) || 0 };
  } catch {
    return null;
  }
}

// Dictionaries are the same for everyone; every other record belongs to a session.
const SHARED_MARKERS = ['/js/langs/', '/js/translate/'];

/**
 * Forgets the answers that belong to the session (the session record with
 * its token, the sign-in check, the conversation list) when it ends: an
 * offline start after a sign-out must not bring the old session back.
 */
export function forgetSessionAnswers(): void {
  removeKeys(storedRecordKeys().filter((k) => !SHARED_MARKERS.some((m) => k.includes(m))));
}

// Statuses a Response with a body may not carry, or that are out of range.
const validBodyStatus = (s: number) => s >= 200 && s <= 599 && ![204, 205, 304].includes(s);

/** A response built from a stored record, marked so readers can tell it is not live. */
export function offlineResponse(record: OfflineRecord): Response {
  return new Response(record.body, {
    status: validBodyStatus(record.status) ? record.status : 200,
    headers: { 'Content-Type': 'application/json', [OFFLINE_CACHE_HEADER]: '1' },
  });
}

/**
 * Stores a copy of an ok answer once the caller has it. The copy is taken
 * now (before the caller can consume the body) and read in the background.
 */
export function cacheInBackground(address: string, response: Response): void {
  if (!response.ok) return;
  let copy: Response;
  try {
    copy = response.clone();
  } catch {
    return;
  }
  copy.text().then(
    (text) => writeOfflineCache(address, response.status, text),
    () => {},
  );
}
