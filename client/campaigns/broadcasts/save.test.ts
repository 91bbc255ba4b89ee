import { describe, expect, test } from 'vitest';
import { reactive } from 'vue';
import { countSmsSegments } from '../segments';
import { newBroadcast, type Broadcast } from './record';
import { buildSavePayload, type SaveInput } from './save';

const CHANNELS = [
  { id: 'sms1', c: 'tw', n: 'Main' },
  { id: 'sms2', c: 'tw', n: 'Second' },
  { id: 'fb1', c: 'fb', n: 'Page' },
  { id: 'mail1', c: 'gm', n: 'Mail' },
];

function record(over: Partial<Broadcast> = {}): Broadcast {
  return { ...newBroadcast('America/Chicago'), n: 'Spring', b: 'Hello {FIRST}', tags: ['t1'], ch: ['sms1'], ...over };
}

function input(over: Partial<SaveInput> = {}): SaveInput {
  const rec = over.record ?? record();
  return {
    record: rec,
    type: 'sms',
    draft: false,
    mode: 'now',
    scheduleText: '2026-03-09 09:30',
    frequency: { type: 'weekly', days: ['Mon', 'Wed', 'Fri'], timeWindow: '09:00' },
    advancedOpen: false,
    channels: CHANNELS,
    activeText: rec.b,
    segmentsOf: countSmsSegments,
    ...over,
  };
}

async function payload(over: Partial<SaveInput> = {}) {
  const r = await buildSavePayload(input(over));
  if (!r.ok) throw new Error('refused: ' + r.error);
  return r.payload;
}

const STORED_DATE = { sdy: 2025, sdm: 1, sdd: 2, sth: 3, stm: 4, tcpa_guard: 1 };

describe('what a save sends, per delivery mode', () => {
  test('draft: not ready, no date fields, and nothing but a name is needed', async () => {
    const p = await payload({ draft: true, mode: 'later', record: record({ tags: [], b: '', ...STORED_DATE, frequency: { type: 'daily', days: [], timeWindow: '09:00', startDate: 'x' } }) });
    expect(p).toMatchObject({ r: 0, s: 0, n: 'Spring' });
    for (const k of ['sdy', 'sdm', 'sdd', 'sth', 'stm', 'tcpa_guard', 'frequency']) expect(k in p, k).toBe(false);
  });

  test('now: ready and any stored date removed', async () => {
    const p = await payload({ mode: 'now', record: record(STORED_DATE) });
    expect(p).toMatchObject({ r: 1, s: 0 });
    expect(['sdy', 'sdm', 'sdd', 'sth', 'stm', 'tcpa_guard'].some((k) => k in p)).toBe(false);
  });

  test('later: the chosen wall-clock integers in the schedule zone, the strategy and the guard', async () => {
    const p = await payload({ mode: 'later', scheduleText: '2026-03-09 09:30', record: record({ stz: 'America/Chicago', stz_strategy: 'fixed' }) });
    expect(p).toMatchObject({ r: 1, s: 0, sdy: 2026, sdm: 3, sdd: 9, sth: 9, stm: 30, stz: 'America/Chicago', stz_strategy: 'fixed', tcpa_guard: 1 });
    expect('frequency' in p).toBe(false);
  });

  test('recurring: the frequency with its start date; days only when weekly', async () => {
    const weekly = await payload({ mode: 'recurring', scheduleText: '2026-03-09 10:00', record: record(STORED_DATE) });
    expect(weekly.frequency).toEqual({ type: 'weekly', days: ['Mon', 'Wed', 'Fri'], timeWindow: '09:00', startDate: '2026-03-09 10:00' });
    expect(weekly).toMatchObject({ r: 1, s: 0 });
    expect('sdy' in weekly).toBe(false);
    const daily = await payload({ mode: 'recurring', frequency: { type: 'daily', days: ['Mon'], timeWindow: '08:00' } });
    expect(daily.frequency).toMatchObject({ type: 'daily', days: [] });
  });

  test.each([
    ['no name', { record: record({ n: '  ' }), draft: true }, 'Name is required'],
    ['no tag on a real save', { record: record({ tags: [] }) }, 'At least one target tag must be selected'],
    ['no body', { record: record({ b: '' }), activeText: '' }, 'Message body is required'],
    ['no subject for e-mail', { type: 'email' as const, record: record({ ch: ['mail1'] }) }, 'Email subject line is required'],
    ['later without a date', { mode: 'later' as const, scheduleText: '' }, 'Please specify schedule date and time'],
    ['later with a broken date', { mode: 'later' as const, scheduleText: '2026-13-01 10:00' }, 'Please specify schedule date and time'],
  ])('refused: %s', async (_name, over, error) => {
    expect(await buildSavePayload(input(over))).toEqual({ ok: false, error });
  });
});

describe('channels, segments and Meta fields', () => {
  test('one sender unless advanced settings are open; unsubscribed always excluded', async () => {
    const rec = record({ ch: ['sms1', 'sms2'], exclude_unsubscribed: 0 });
    expect(await payload({ record: rec })).toMatchObject({ ch: ['sms1'], exclude_unsubscribed: 1 });
    expect((await payload({ record: rec, advancedOpen: true })).ch).toEqual(['sms1', 'sms2']);
  });

  test('without a Meta channel the type and the six Meta fields reset', async () => {
    const meta = { broadcast_type: 'meta_sponsored' as const, sponsored_ad_account_id: 'a', sponsored_page_id: 'p', sponsored_cta_title: 'Buy', sponsored_cta_url: 'u', notification_topic: 'n', meta_page_filter: 'f' };
    expect(await payload({ record: record(meta) })).toMatchObject({ broadcast_type: 'standard', sponsored_ad_account_id: '', sponsored_page_id: '', sponsored_cta_title: '', sponsored_cta_url: '', notification_topic: '', meta_page_filter: '' });
    expect(await payload({ record: record({ ...meta, ch: ['fb1'] }) })).toMatchObject({ broadcast_type: 'meta_sponsored', sponsored_cta_title: 'Buy' });
  });

  test.each([
    ['161 GSM-7 letters', 'a'.repeat(161), 2, 'GSM-7'],
    ['71 characters with one emoji', '😀' + 'a'.repeat(69), 2, 'UCS-2'],
    ['"é" alone', 'é', 1, 'GSM-7'],
  ])('%s record their segments', async (_name, text, sms, sme) => {
    expect(await payload({ record: record({ b: text }), activeText: text })).toMatchObject({ sms, sme });
  });
});

describe('A/B and e-mail bodies', () => {
  test('on: variant A falls back to the body and becomes it; B goes to b_alt', async () => {
    const variants = [
      { id: 'A', name: 'Variant A (Control)', text: '', me: '' },
      { id: 'B', name: 'Variant B (Challenger)', text: 'Try B', me: '' },
      { id: 'C', name: 'Variant C', text: 'Try C', me: '' },
    ];
    const p = await payload({ record: record({ is_ab_test: true, b: 'Body A', variants }) });
    expect(p).toMatchObject({ is_ab_test: true, b: 'Body A', b_alt: 'Try B', ab_config: { sample_pct: 20, metric: 'reply_rate' } });
    expect((p.variants as { text: string }[]).map((v) => v.text)).toEqual(['Body A', 'Try B', 'Try C']);
  });

  test('off: no variants, no config, no b_alt', async () => {
    const p = await payload({ record: record({ is_ab_test: false, b_alt: 'old B' }) });
    expect(p).toMatchObject({ is_ab_test: false, variants: [] });
    expect('ab_config' in p || 'b_alt' in p).toBe(false);
  });

  test('e-mail: the editor HTML is the body, compiled from the MJML when the editor has none', async () => {
    const rec = record({ ch: ['mail1'], sub: 'News', mjml: '<mjml/>', b: '' });
    expect((await payload({ type: 'email', record: rec, emailHtml: '<html>editor</html>' })).b).toBe('<html>editor</html>');
    expect((await payload({ type: 'email', record: rec, emailHtml: '', compileHtml: async () => '<html>compiled</html>' })).b).toBe('<html>compiled</html>');
  });

  test("the editor's reactive record is read, not changed", async () => {
    const rec = reactive(record({ ch: ['sms1', 'sms2'], ...STORED_DATE }));
    await payload({ record: rec });
    expect(rec.ch).toEqual(['sms1', 'sms2']);
    expect(rec.sdy).toBe(2025);
  });
});
