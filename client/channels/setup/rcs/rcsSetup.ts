// The RCS brand rules as plain functions: the organisation's defaults (its
// record, the kiosk page settings, its profile), address and logo
// normalisation, the channel name that follows the number, the campaign
// registry rule and the submit body.

import type { ChannelRow } from '../../channelRecords';
import { controlledFor, digitsOf } from '../signal/signalSetup';

export const RCS_COLORS = ['#1a73e8', '#00897b', '#3949ab', '#8e24aa', '#c2185b', '#e53935', '#fb8c00', '#2e7d32'];
export const RCS_DEFAULT_COLOR = '#1a73e8';

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');
const first = (...vals: unknown[]) => vals.map(text).find(Boolean) ?? '';
const idOf = (r: ChannelRow | null | undefined) => (r ? text(r.id) || text(r._id) : '');

/** Where the live platform is: its origin, and its host for local addresses. */
export interface LivePlatform {
  origin: string;
  host: string;
}

export function livePlatform(origin: string): LivePlatform {
  const clean = origin.replace(/\/+$/, '');
  try {
    return { origin: clean, host: new URL(clean).hostname };
  } catch {
    return { origin: clean, host: '' };
  }
}

/** The organisation key: `UOS`, else `OS`, `os`, `s`, else "demo". */
export const orgKey = (g: Record<string, unknown>) => first(g.UOS, g.OS, g.os, g.s) || 'demo';

export const kioskStorageKey = (key: string) => `quillmere_kiosk_${key}`;
export const kioskPage = (live: LivePlatform, key: string) => `${live.origin}/kiosk/${encodeURIComponent(key)}`;
/** The platform's own privacy page, which a kiosk keeps when the organisation set none. */
export const platformPrivacyPage = (live: LivePlatform) => `${live.origin}/privacy`;

// A colon followed by a digit is a port ("example.com:8080"), not a scheme.
const SCHEME = /^([a-z][a-z0-9+.-]*):(?!\d)/i;
const LOCAL_HOSTS = new Set(['localhost', '127.0.0.1', '[::1]', '::1']);

/** An address only the web schemes may have: another scheme ("javascript:") is not a web page. */
export function isWebAddress(value: string): boolean {
  const m = SCHEME.exec(value.trim());
  return !m || ['http', 'https'].includes(m[1].toLowerCase());
}

/**
 * A web address as the brand profile keeps it: "https://" added when no
 * scheme is given, the port removed, a local-machine host replaced by the
 * live platform over https. Empty and "na" give empty; an address with
 * another scheme is returned as typed, for the form to refuse.
 */
export function normalizeUrl(raw: unknown, live: LivePlatform): string {
  const v = text(raw);
  if (!v || v.toLowerCase() === 'na') return '';
  if (!isWebAddress(v)) return v;
  const withScheme = SCHEME.test(v) ? v : `https://${v.replace(/^\/+/, '')}`;
  let url: URL;
  try {
    url = new URL(withScheme);
  } catch {
    return v;
  }
  let protocol = url.protocol;
  let host = url.hostname;
  if (LOCAL_HOSTS.has(host) && live.host) {
    protocol = 'https:';
    host = live.host;
  }
  const path = url.pathname === '/' ? '' : url.pathname;
  return `${protocol}//${host}${path}${url.search}${url.hash}`;
}

const UPLOADED = [/\/clientfiles\/ua\/([A-Za-z0-9]+)/, /\/clientfiles\/avatars\/([A-Za-z0-9]+)(?:[_-]\d+(?:x\d+)?)?\.(?:png|jpe?g|gif|webp|svg)$/i];

/**
 * A brand logo address: the platform's uploaded files become its
 * "/avatars/<id>.png", a query is dropped, a relative path is made absolute
 * on the live platform, anything else is normalised as a web address.
 */
export function normalizeLogo(raw: unknown, live: LivePlatform): string {
  const v = text(raw);
  if (!v || v.toLowerCase() === 'na') return '';
  const bare = v.replace(/[?#].*$/, '');
  for (const re of UPLOADED) {
    const m = re.exec(bare);
    if (m) return `${live.origin}/avatars/${m[1]}.png`;
  }
  if (bare.startsWith('//')) return normalizeUrl(`https:${bare}`, live);
  if (bare.startsWith('/')) return `${live.origin}${bare}`;
  return normalizeUrl(bare, live);
}

/** The organisation's avatar, the logo of last resort (the demo organisation has none). */
export const orgAvatar = (live: LivePlatform, key: string) => (key === 'demo' ? '' : `${live.origin}/avatars/${key}.png`);

export interface KioskSettings {
  logoUrl?: unknown;
  privacyUrl?: unknown;
}

export function readKiosk(storage: Pick<Storage, 'getItem'> | null, key: string): KioskSettings {
  try {
    const raw = storage?.getItem(kioskStorageKey(key));
    const v: unknown = raw ? JSON.parse(raw) : null;
    return v && typeof v === 'object' && !Array.isArray(v) ? (v as KioskSettings) : {};
  } catch {
    return {};
  }
}

export interface BrandDefaults {
  agentName: string;
  description: string;
  website: string;
  privacy: string;
  logo: string;
}

/** The brand defaults from the organisation's record and its kiosk page settings. */
export function brandDefaults(g: Record<string, unknown>, kiosk: KioskSettings, live: LivePlatform): BrandDefaults {
  const key = orgKey(g);
  const orgName = first(g.ORGNAME, g.ON);
  const kioskUrl = kioskPage(live, key);
  const ownSite = normalizeUrl(first(g.ORGWEBSITE, g.WEBSITE, g.website, g.w, g.url), live);
  const kioskPrivacy = normalizeUrl(kiosk.privacyUrl, live);
  const privacy = kioskPrivacy && kioskPrivacy !== platformPrivacyPage(live) ? kioskPrivacy : ownSite ? `${ownSite}/privacy` : kioskUrl;
  return {
    agentName: orgName,
    description: `Official verified communications for ${orgName || 'our organization'}`,
    website: ownSite || kioskUrl,
    privacy,
    logo: normalizeLogo(first(g.ORGLOGO, g.lo, g.logo), live) || normalizeLogo(kiosk.logoUrl, live),
  };
}

/**
 * The organisation profile fills what the record left at its fallbacks: an
 * empty logo, and a website or privacy page still on the kiosk page.
 */
export function withProfile(d: BrandDefaults, profile: Record<string, unknown> | null, live: LivePlatform, key: string): BrandDefaults {
  const out = { ...d };
  const kioskUrl = kioskPage(live, key);
  if (profile) {
    if (!out.logo) out.logo = normalizeLogo(first(profile.lo, profile.logo), live);
    const site = normalizeUrl(profile.website, live);
    if (out.website === kioskUrl && site) out.website = site;
    if (out.privacy === kioskUrl) {
      const privacy = normalizeUrl(profile.privacy_url, live);
      if (privacy) out.privacy = privacy;
      else if (out.website !== kioskUrl) out.privacy = `${out.website}/privacy`;
    }
  }
  if (!out.logo) out.logo = orgAvatar(live, key);
  return out;
}

/** "RCS (0101)"; "RCS" without a number. */
export function defaultRcsName(number: unknown): string {
  const d = digitsOf(number);
  return d.length >= 4 ? `RCS (${d.slice(-4)})` : 'RCS';
}

/** A name still in its default form follows the number. */
export const isDefaultRcsName = (name: string) => /^RCS( \(\d{4}\))?$/.test(name.trim()) || name.trim() === '';

/** The inbox named "main" (any case), else the first. */
export function rcsInbox(inboxes: readonly { id: string; n: string }[]): string {
  return String((inboxes.find((i) => i.n.trim().toLowerCase() === 'main') ?? inboxes[0])?.id ?? '');
}

export interface RcsNumberState {
  selectedId: string;
  typed: string;
}

/** Where the number starts: the preselected channel, else the given phone, else the first controlled number. */
export function rcsOpeningNumber(pre: ChannelRow | null | undefined, phone: unknown, controlled: readonly ChannelRow[]): RcsNumberState {
  const given = pre ? pre.oc : phone;
  if (text(given)) {
    const hit = controlledFor(given, controlled);
    if (hit) return { selectedId: idOf(hit), typed: '' };
    const d = digitsOf(given);
    return { selectedId: '', typed: d.length === 11 && d.startsWith('1') ? d.slice(1) : d };
  }
  return { selectedId: idOf(controlled[0]), typed: '' };
}

/** The number submitted: typed digits of full length, else the selected channel's, else the preselected one's. */
export function rcsNumber(s: RcsNumberState, controlled: readonly ChannelRow[], pre: ChannelRow | null | undefined): string {
  const typed = digitsOf(s.typed);
  if (typed.length >= 10) return typed;
  const sel = controlled.find((c) => idOf(c) === s.selectedId);
  return digitsOf(sel?.oc) || digitsOf(pre?.oc) || typed;
}

/** Whether the organisation already has a campaign registry profile (else the form says how to get one). */
export function hasRegistryProfile(s: RcsNumberState, controlled: readonly ChannelRow[], pre: ChannelRow | null | undefined, g: Record<string, unknown>): boolean {
  return (
    !!pre ||
    !!s.selectedId ||
    !!controlledFor(s.typed, controlled) ||
    controlled.length > 0 ||
    !!first(g.crcid, g.crbid, g.tcr_campaign_id)
  );
}

export interface RcsForm {
  n: string;
  g: string;
  rbm_agent_name: string;
  rbm_description: string;
  rbm_logo: string;
  rbm_color: string;
  rbm_website: string;
  rbm_privacy_url: string;
}

/** The first problem with the brand step, or '' when it may continue. */
export function brandProblem(f: RcsForm): string {
  if (!f.rbm_agent_name.trim() || !f.rbm_privacy_url.trim()) return 'Enter the brand name and the privacy policy address.';
  if (!isWebAddress(f.rbm_website) || !isWebAddress(f.rbm_privacy_url)) return 'Website and privacy policy addresses must start with http:// or https://.';
  return '';
}

export function rcsSubmitBody(f: RcsForm, s: RcsNumberState, controlled: readonly ChannelRow[], pre: ChannelRow | null | undefined, live: LivePlatform) {
  const sel = controlled.find((c) => idOf(c) === s.selectedId) ?? null;
  const number = rcsNumber(s, controlled, pre);
  return {
    a: 'rcsadd',
    chan_id: idOf(sel) || idOf(pre),
    p: number,
    oc: number,
    phone: number,
    n: f.n.trim() || defaultRcsName(number),
    g: f.g,
    fr: text(sel?.fr) || text(pre?.fr),
    tcr_mode: 'org',
    rbm_agent_name: f.rbm_agent_name.trim(),
    rbm_description: f.rbm_description.trim(),
    rbm_logo: normalizeLogo(f.rbm_logo, live),
    rbm_color: f.rbm_color,
    rbm_website: normalizeUrl(f.rbm_website, live),
    rbm_privacy_url: normalizeUrl(f.rbm_privacy_url, live),
  };
}

/** An address the preview may link to: web addresses only. */
export const previewLink = (v: string) => (v && /^https?:\/\//i.test(v.trim()) ? v.trim() : '');
