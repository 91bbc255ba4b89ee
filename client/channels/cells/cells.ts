// What the Status and Details cells of the channel list show for a record.
// The record's derived "_" fields (linked channels, pending window, RCS
// status) come from the channel page; these functions only read them.
// English texts go through `tr`, so callers pass the translation function;
// values from the record are never translated.

import { formatPhone, shortDate } from '../../core/stores/format';
import { familyOf, normCode } from '../families';
import { CHANNEL_CELL_ACTIONS as A, type ChannelCellAction } from '../setup/requests';

type Row = Record<string, unknown>;
type Translate = (english: string) => string;
const same: Translate = (s) => s;

export type Tone = 'positive' | 'warning' | 'pending' | 'negative' | 'info' | 'neutral';

export interface StateView {
  text: string;
  tip?: string;
  tone: Tone;
  /** Set when the state itself is something to act on. */
  action?: ChannelCellAction;
}

/** Text of a field that may hold a string or a number; "" for anything else. */
const str = (value: unknown): string => (typeof value === 'string' ? value : typeof value === 'number' && Number.isFinite(value) ? String(value) : '');

const phone = (value: unknown): string => String(formatPhone(str(value)));

/** The Status cell: which state the record is in, in the order the rules are tried. */
export function channelState(row: Row, tr: Translate = same): StateView | null {
  const st = str(row.st);
  if (st === 'Pending Carrier Verification') {
    return {
      text: tr('Carrier Review Pending'),
      tip: tr('Carrier telecom review is in progress. Approval typically takes 1 to 3 business days.'),
      tone: 'warning',
    };
  }
  if (st === 'Action Required') {
    return {
      text: tr('Action Required'),
      tip: tr('Carrier requested additional documentation. Click to review.'),
      tone: 'negative',
      action: A.edit,
    };
  }
  const timer = str(row._pendingTimerText);
  if (row._isPendingSms === true && timer && familyOf(row.c) === 'sms') {
    return {
      text: timer,
      tip: tr('Carrier route propagation in progress (typically completes within 30 minutes of creation).'),
      tone: 'pending',
    };
  }
  if (st === 'Active' || (st === '' && familyOf(row.c) === 'webchat')) return { text: tr('Active'), tone: 'positive' };
  if (st.trim() !== '') return { text: st, tone: toneOf(st) };
  return null;
}

function toneOf(status: string): Tone {
  const s = status.trim().toLowerCase();
  if (s === 'reviewing') return 'info';
  if (s === 'disconnected') return 'negative';
  return 'neutral';
}

export interface DetailChip {
  /** Stable name for tests and styling. */
  key: string;
  label: string;
  icon?: string;
  tone: Tone;
  /** Emitted when the chip is pressed; chips without one only inform. */
  action?: ChannelCellAction;
}

export interface DetailsView {
  address: string;
  chips: DetailChip[];
  /** Tooltip of the verified-SMS mark, when the record has one. */
  verified?: string;
  /** Tooltip of the outbound-enabled mark, when the record has one. */
  outbound?: string;
}

/** The record's address as the Details cell shows it, by kind. */
export function channelAddress(row: Row, tr: Translate = same): string {
  const code = normCode(row.c);
  const family = familyOf(code);
  const oc = str(row.oc);
  if (family === 'whatsapp') {
    const handle = str(row.username) || (str(row.un) ? '@' + str(row.un) : '');
    return handle ? `${phone(oc)} (${handle})` : phone(oc);
  }
  if (family === 'voice') {
    const base = oc || (str(row.voice_phone) ? phone(row.voice_phone) : '') || str(row.n) || tr('Voice Agent');
    const voice = str(row.voice_voice_id);
    return voice ? `${base} (${voice})` : base;
  }
  if (family === 'rcs' || family === 'signal') return phone(oc);
  // Kinds whose address is a handle or an id keep their own form even when it is all digits.
  if (code === 'f') return tr('Facebook Page');
  if (code === 't') return '@' + oc;
  if (family === 'tiktok') return '@' + (str(row.username) || oc);
  if (family === 'webchat') return tr('Ready');
  return /^\d{10,11}$/.test(oc) ? phone(oc) : oc;
}

/** The numbers linked to a voice agent: strings, or objects with `phone`. */
function linkedNumbers(row: Row): string[] {
  const list = Array.isArray(row.voice_linked_numbers) ? row.voice_linked_numbers : [];
  return list
    .map((item: unknown) => (item && typeof item === 'object' ? str((item as Row).phone) : str(item)))
    .filter((p) => p !== '');
}

/** The sites a web-chat widget is installed on: a list, or ids joined by commas. */
function siteCount(row: Row): number {
  if (Array.isArray(row.du)) return row.du.filter((id) => str(id) !== '').length;
  return str(row.du).split(',').filter((id) => id.trim() !== '').length;
}

function smsChips(row: Row, tr: Translate): DetailChip[] {
  const chips: DetailChip[] = [];
  if (row._hasWa === true) {
    chips.push({ key: 'wa', label: tr('WhatsApp Active'), icon: 'lab la-whatsapp', tone: 'positive', action: A.openWa });
  } else if (row._canAddWa === true) {
    chips.push({ key: 'wa', label: tr('+ WhatsApp'), icon: 'lab la-whatsapp', tone: 'neutral', action: A.addWa });
  }
  if (row._hasSig === true) {
    chips.push({ key: 'sig', label: tr('Signal Active'), icon: 'fab fa-signal-messenger', tone: 'info', action: A.openSig });
  } else if (row._canAddSig === true) {
    chips.push({ key: 'sig', label: tr('+ Add Signal'), icon: 'fab fa-signal-messenger', tone: 'neutral', action: A.addSignal });
  }
  if (row._hasVa === true) {
    chips.push({ key: 'va', label: tr('Voice Agent Active'), icon: 'support_agent', tone: 'positive', action: A.openVa });
  }
  if (row._hasRcs === true) {
    const active = str(row._rcsStatus).trim().toLowerCase() === 'active';
    chips.push({
      key: 'rcs',
      label: active ? tr('RCS Active') : tr('RCS Pending'),
      icon: 'forum',
      tone: active ? 'positive' : 'warning',
      action: A.openRcs,
    });
  } else if (row._canAddRcs === true) {
    chips.push({ key: 'rcs', label: tr('+ RCS'), icon: 'forum', tone: 'neutral', action: A.addRcs });
  }
  return chips;
}

function voiceChips(row: Row, tr: Translate): DetailChip[] {
  const voice = str(row.voice_voice_id);
  const chips: DetailChip[] = [
    { key: 'voice', label: voice ? `${voice} ${tr('Voice')}` : tr('Studio Active'), icon: 'graphic_eq', tone: 'info' },
  ];
  const linked = linkedNumbers(row);
  const own = str(row.voice_phone) || (linked.length === 1 ? linked[0] : '');
  if (own) chips.push({ key: 'numbers', label: phone(own), icon: 'call', tone: 'neutral' });
  else if (linked.length > 1) chips.push({ key: 'numbers', label: `${linked.length} ${tr('Numbers')}`, icon: 'call', tone: 'neutral' });
  return chips;
}

/** The Details cell: the address, the chips of linked channels, and the verified and outbound marks. */
export function channelDetails(row: Row, tr: Translate = same): DetailsView {
  const family = familyOf(row.c);
  let chips: DetailChip[] = [];
  if (family === 'sms' && str(row.oc) !== '') chips = smsChips(row, tr);
  else if (family === 'voice') chips = voiceChips(row, tr);
  else if (family === 'webchat') {
    const sites = siteCount(row);
    if (sites > 0) chips = [{ key: 'sites', label: `${sites} ${sites === 1 ? tr('Site') : tr('Sites')}`, icon: 'language', tone: 'info' }];
  }
  const view: DetailsView = { address: channelAddress(row, tr), chips };
  const va = str(row.va);
  if (va) view.verified = `${tr('Verified SMS:')} ${va}`;
  if (row.ob) {
    const when = shortDate(row.ob);
    view.outbound = when ? `${tr('Outbound Enabled on')} ${when}` : tr('Outbound Enabled');
  }
  return view;
}
