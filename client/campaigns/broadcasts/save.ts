// What "Save" sends: the editor's record mapped step by step to the record
// the platform stores. Plain data in, plain data out; the editor posts it.

import { DATE_FIELDS, META_ONLY_FIELDS, type Broadcast, type Frequency } from './record';
import { isMetaBroadcastChannel, channelId, type ChannelType, type SenderChannel } from './channels';
import { parseScheduleText } from './schedule';

export type DeliveryMode = 'now' | 'later' | 'recurring';

export interface SegmentInfo {
  segments: number;
  encoding: string;
}

export interface SaveInput {
  record: Broadcast;
  type: ChannelType;
  draft: boolean;
  mode: DeliveryMode;
  /** "YYYY-MM-DD HH:MM" in the record's `stz` */
  scheduleText: string;
  frequency: Pick<Frequency, 'type' | 'days' | 'timeWindow'>;
  advancedOpen: boolean;
  channels: SenderChannel[];
  /** the text the editor shows (the selected variant while A/B is on) */
  activeText: string;
  segmentsOf: (text: string) => SegmentInfo;
  /** compiled HTML of an e-mail body; compiles the MJML when the editor has none */
  compileHtml?: () => Promise<string>;
  emailHtml?: string;
}

export type SaveResult = { ok: true; payload: Record<string, unknown> } | { ok: false; error: string };

export async function buildSavePayload(input: SaveInput): Promise<SaveResult> {
  const { record, draft, mode } = input;
  if (!record.n.trim()) return { ok: false, error: 'Name is required' };
  if (!draft && record.tags.length === 0) return { ok: false, error: 'At least one target tag must be selected' };

  // A JSON copy: the editor's record is reactive (proxies cannot be structured-cloned) and is stored as JSON anyway.
  const out = JSON.parse(JSON.stringify(record)) as Record<string, unknown>;
  if (input.type === 'email') {
    if (!draft && !record.sub.trim()) return { ok: false, error: 'Email subject line is required' };
    let html = input.emailHtml || '';
    if (!html && input.compileHtml) html = await input.compileHtml();
    out.b = html;
  } else if (!draft && !bodyPresent(record)) {
    return { ok: false, error: 'Message body is required' };
  }

  const ch = input.advancedOpen ? [...record.ch] : record.ch.slice(0, 1);
  out.ch = ch;
  out.exclude_unsubscribed = 1;
  const byId = new Map(input.channels.map((c) => [channelId(c), c]));
  const hasMeta = ch.some((id) => {
    const c = byId.get(id);
    return !!c && isMetaBroadcastChannel(c);
  });
  if (!hasMeta) {
    out.broadcast_type = 'standard';
    for (const k of META_ONLY_FIELDS) out[k] = '';
  }
  const seg = input.segmentsOf(input.activeText);
  out.sms = seg.segments;
  out.sme = seg.encoding;

  // A saved schedule carries only the fields of its own mode: a date left over
  // from "later" or a frequency left over from "recurring" would otherwise
  // reopen (and be read by the platform) as the wrong mode.
  const clearSchedule = () => {
    for (const k of DATE_FIELDS) delete out[k];
    delete out.tcpa_guard;
    delete out.frequency;
  };
  out.s = 0;
  if (draft) {
    out.r = 0;
    clearSchedule();
  } else if (mode === 'now') {
    out.r = 1;
    clearSchedule();
  } else if (mode === 'recurring') {
    out.r = 1;
    clearSchedule();
    const f = input.frequency;
    out.frequency = { type: f.type, days: f.type === 'weekly' ? [...f.days] : [], timeWindow: f.timeWindow, startDate: input.scheduleText };
  } else {
    const when = parseScheduleText(input.scheduleText);
    if (!when) return { ok: false, error: 'Please specify schedule date and time' };
    clearSchedule();
    out.r = 1;
    Object.assign(out, when);
    out.stz_strategy = record.stz_strategy;
    out.tcpa_guard = 1;
  }

  if (record.is_ab_test) {
    const variants = record.variants.map((v) => ({ ...v }));
    const a = variants.find((v) => v.id === 'A');
    if (a && !a.text) a.text = String(out.b ?? '');
    if (a) out.b = a.text;
    const b = variants.find((v) => v.id === 'B');
    if (b && b.text) out.b_alt = b.text;
    else delete out.b_alt;
    out.is_ab_test = true;
    out.variants = variants;
    out.ab_config = { ...record.ab_config };
  } else {
    out.is_ab_test = false;
    out.variants = [];
    delete out.ab_config;
    delete out.b_alt;
  }
  return { ok: true, payload: out };
}

function bodyPresent(record: Broadcast): boolean {
  if (record.b.trim()) return true;
  return record.is_ab_test && record.variants.some((v) => v.id === 'A' && v.text.trim());
}
