// How reachable a teammate is: their chosen status first, else what the socket
// says about their devices.

export type Reachability = 'online' | 'away' | 'oof' | 'dnd' | 'push_reachable' | 'offline';

export interface StatusEntry {
  code?: string;
  emoji?: string;
  text?: string;
  remaining?: string;
}

interface Look {
  color: string;
  tooltip: string;
  label: string;
}

export const LOOKS: Record<Reachability, Look> = {
  online: { color: 'positive', tooltip: 'Online & active in Quillmere', label: 'Online' },
  away: { color: 'amber-9', tooltip: 'Away', label: 'Away' },
  oof: { color: 'orange-9', tooltip: 'Out of Office (OOF)', label: 'Out of Office' },
  dnd: { color: 'negative', tooltip: 'Do Not Disturb', label: 'Do Not Disturb' },
  push_reachable: { color: 'purple-7', tooltip: 'Away — Push Notifications Enabled (Will alert device)', label: 'Push Reachable' },
  offline: { color: 'grey-5', tooltip: 'Offline — Notifications disabled', label: 'Offline' },
};

const BY_CODE: Record<string, Reachability> = { available: 'online', away: 'away', oof: 'oof', busy: 'dnd' };

/** A status entry from an object or its JSON text; null for anything else. */
export function parseStatusEntry(value: unknown): StatusEntry | null {
  let v = value;
  if (typeof v === 'string') {
    try {
      v = JSON.parse(v);
    } catch {
      return null;
    }
  }
  return v && typeof v === 'object' && !Array.isArray(v) ? (v as StatusEntry) : null;
}

/** The effective state: a status code wins; else presence "available"/"active" is online, any other word itself. */
export function reachabilityOf(presence: unknown, entry: StatusEntry | null): Reachability {
  const fromCode = entry?.code ? BY_CODE[entry.code] : undefined;
  if (fromCode) return fromCode;
  const word = typeof presence === 'string' && presence ? presence : 'offline';
  if (word === 'available' || word === 'active' || word === 'online') return 'online';
  return word === 'push_reachable' ? 'push_reachable' : 'offline';
}

/** The tooltip: the status's own emoji, text and remaining time when it has an emoji, else the state's text. */
export function reachabilityTooltip(state: Reachability, entry: StatusEntry | null, t: (s: string) => string): string {
  if (entry?.emoji) {
    const text = [entry.emoji, entry.text].filter(Boolean).join(' ');
    return entry.remaining ? `${text} (${entry.remaining})` : text;
  }
  return t(LOOKS[state].tooltip);
}

/** The label shown beside the dot: the status text, else the state's name. */
export function reachabilityLabel(state: Reachability, entry: StatusEntry | null, t: (s: string) => string): string {
  return entry?.text || t(LOOKS[state].label);
}
