// The web-chat widget's settings record (`prefs`): defaults, ranges, how a
// stored record is read back, and what the settings mean for the launcher and
// the chat window. The studio's preview and the simulator's widget script both
// follow these rules, so the widget looks like its preview.

export type LauncherSize = 'compact' | 'standard' | 'spacious';

export interface WidgetSettings {
  t: string;
  g: string;
  b: string;
  cp: string;
  cs: string;
  l: 'left' | 'right';
  f: string;
  s: boolean;
  ic: boolean;
  r: number;
  launcherIcon: string;
  launcherOpacity: number;
  iconOpacity: number;
  launcherSize: LauncherSize;
}

export const DEFAULT_SETTINGS: Readonly<WidgetSettings> = Object.freeze({
  t: 'Chat with us',
  g: 'Hi there! How can we help you today?',
  b: 'Chat with us',
  cp: '#00c5cd',
  cs: '#ffffff',
  l: 'right',
  f: 'Helvetica',
  s: true,
  ic: true,
  r: 14,
  launcherIcon: 'chat',
  launcherOpacity: 100,
  iconOpacity: 100,
  launcherSize: 'standard',
});

export const FONTS = ['Helvetica', 'Arial', 'Roboto', 'Times New Roman'] as const;
export const SIZES: readonly LauncherSize[] = ['compact', 'standard', 'spacious'];

/** Launcher icons: the id is also the icon's name. */
export const LAUNCHER_ICONS = [
  { id: 'chat', label: 'Brand Chat' },
  { id: 'chat_bubble', label: 'Speech Bubble' },
  { id: 'forum', label: 'Conversations' },
  { id: 'support_agent', label: 'Support Agent' },
  { id: 'textsms', label: 'SMS Dots' },
  { id: 'waving_hand', label: 'Friendly Wave' },
  { id: 'contact_support', label: 'Help Desk' },
] as const;

/** The icon shown for an id; an unknown id shows the brand chat icon. */
export function launcherIconFor(id: unknown): string {
  return LAUNCHER_ICONS.some((i) => i.id === id) ? String(id) : 'chat';
}

const COLOUR = /^#[0-9a-fA-F]{6}$/;

const RANGES = {
  r: [0, 30],
  launcherOpacity: [20, 100],
  iconOpacity: [50, 100],
} as const;

function inRange(v: unknown, [lo, hi]: readonly [number, number]): number | undefined {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(n) && n >= lo && n <= hi ? n : undefined;
}

/**
 * A stored `prefs` value merged over `base`: each key that holds a valid
 * value replaces the base's; a value out of its range, a malformed colour or a
 * choice outside its list falls back to the default. Keys the record does not
 * carry keep the base's value. A `prefs` that is not an object (or JSON text of
 * one) changes nothing.
 */
export function mergeSettings(base: WidgetSettings, prefs: unknown): WidgetSettings {
  let p: unknown = prefs;
  if (typeof p === 'string') {
    try {
      p = JSON.parse(p);
    } catch {
      return { ...base };
    }
  }
  if (!p || typeof p !== 'object' || Array.isArray(p)) return { ...base };
  const rec = p as Record<string, unknown>;
  const out: WidgetSettings = { ...base };
  const has = (k: keyof WidgetSettings) => Object.prototype.hasOwnProperty.call(rec, k) && rec[k] !== undefined && rec[k] !== null;
  for (const k of ['t', 'g', 'b'] as const) if (has(k)) out[k] = typeof rec[k] === 'string' ? (rec[k] as string) : DEFAULT_SETTINGS[k];
  for (const k of ['cp', 'cs'] as const) if (has(k)) out[k] = typeof rec[k] === 'string' && COLOUR.test(rec[k] as string) ? (rec[k] as string) : DEFAULT_SETTINGS[k];
  if (has('l')) out.l = rec.l === 'left' || rec.l === 'right' ? rec.l : DEFAULT_SETTINGS.l;
  if (has('f')) out.f = (FONTS as readonly unknown[]).includes(rec.f) ? (rec.f as string) : DEFAULT_SETTINGS.f;
  for (const k of ['s', 'ic'] as const) if (has(k)) out[k] = typeof rec[k] === 'boolean' ? (rec[k] as boolean) : DEFAULT_SETTINGS[k];
  for (const k of ['r', 'launcherOpacity', 'iconOpacity'] as const) if (has(k)) out[k] = inRange(rec[k], RANGES[k]) ?? DEFAULT_SETTINGS[k];
  if (has('launcherIcon')) out.launcherIcon = launcherIconFor(rec.launcherIcon);
  if (has('launcherSize')) out.launcherSize = (SIZES as readonly unknown[]).includes(rec.launcherSize) ? (rec.launcherSize as LauncherSize) : DEFAULT_SETTINGS.launcherSize;
  return out;
}

/** Launcher width and height, and its icon size, in pixels. */
export function launcherSizes(size: unknown): { box: number; icon: number } {
  if (size === 'compact') return { box: 44, icon: 20 };
  if (size === 'spacious') return { box: 60, icon: 28 };
  return { box: 52, icon: 24 };
}

/**
 * The launcher's background: the primary colour, or its rgba form when the
 * opacity is below 100 and the colour is a "#" colour (three digits are
 * doubled first). Anything else is returned as it is.
 */
export function launcherBackground(cp: string, opacity: number): string {
  if (!(opacity < 100) || typeof cp !== 'string' || !cp.startsWith('#')) return cp;
  let hex = cp.slice(1);
  if (/^[0-9a-fA-F]{3}$/.test(hex)) hex = [...hex].map((c) => c + c).join('');
  if (!/^[0-9a-fA-F]{6}$/.test(hex)) return cp;
  const [r, g, b] = [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16));
  return `rgba(${r}, ${g}, ${b}, ${opacity / 100})`;
}

export const LAUNCHER_SHADOW = '0 4px 14px rgba(0,0,0,0.22)';
export const WINDOW_SHADOW = '0 10px 30px rgba(0,0,0,0.18)';
export const WINDOW_FLAT_SHADOW = '0 2px 10px rgba(0,0,0,0.08)';

/** The launcher's look as style properties. */
export function launcherLook(s: WidgetSettings) {
  const { box, icon } = launcherSizes(s.launcherSize);
  return {
    width: `${box}px`,
    height: `${box}px`,
    iconSize: `${icon}px`,
    background: launcherBackground(s.cp, s.launcherOpacity),
    color: s.cs,
    iconOpacity: String(s.iconOpacity / 100),
    borderRadius: s.ic ? '50%' : `${s.r}px`,
    boxShadow: s.s ? LAUNCHER_SHADOW : 'none',
    icon: launcherIconFor(s.launcherIcon),
  };
}

/** The chat window's look and texts. */
export function windowLook(s: WidgetSettings) {
  return {
    borderRadius: `${s.r}px`,
    boxShadow: s.s ? WINDOW_SHADOW : WINDOW_FLAT_SHADOW,
    headerBackground: s.cp,
    headerColor: s.cs,
    title: s.t || 'Quillmere',
    greeting: s.g || 'Hi, how may we help you today?',
    fontFamily: s.f,
    side: s.l === 'left' ? 'left' : 'right',
  };
}

/** The one-line embed snippet that loads the widget from the script host. */
export function embedSnippet(scriptOrigin: string, widgetId: string): string {
  const src = `${scriptOrigin.replace(/\/+$/, '')}/live/${encodeURIComponent(widgetId)}`;
  return `<script type="text/javascript" data-cfasync="false" async="true" src="${src}"></script>`;
}
