// What the Status and Details cells show for channel records of every kind.

import { describe, expect, it } from 'vitest';
import { channelAddress, channelDetails, channelState } from './cells';

const PENDING = { c: 'tw', oc: '4155550101', _isPendingSms: true, _pendingTimerText: 'Pending (0m 01s)' };

describe('channel state', () => {
  it.each([
    {
      name: 'carrier verification',
      row: { c: 'tw', oc: '4155550101', st: 'Pending Carrier Verification' },
      want: { text: 'Carrier Review Pending', tip: 'Carrier telecom review is in progress. Approval typically takes 1 to 3 business days.', tone: 'warning' },
    },
    {
      name: 'action required, which asks for review',
      row: { c: 'tw', st: 'Action Required' },
      want: { text: 'Action Required', tip: 'Carrier requested additional documentation. Click to review.', tone: 'negative', action: 'edit' },
    },
    {
      name: 'an SMS number in its provisioning window',
      row: PENDING,
      want: { text: 'Pending (0m 01s)', tip: 'Carrier route propagation in progress (typically completes within 30 minutes of creation).', tone: 'pending' },
    },
    {
      name: 'carrier review before the window',
      row: { ...PENDING, st: 'Pending Carrier Verification' },
      want: { text: 'Carrier Review Pending', tone: 'warning' },
    },
    { name: 'the window over (no timer)', row: { c: 'tw', oc: '4155550101', _isPendingSms: false, st: 'Active' }, want: { text: 'Active', tone: 'positive' } },
    { name: 'a timer on a non-SMS kind', row: { c: 'wa', _isPendingSms: true, _pendingTimerText: 'Pending (1m 00s)' }, want: null },
    { name: 'active', row: { c: 'wa', st: 'Active' }, want: { text: 'Active', tone: 'positive' } },
    { name: 'a widget without a status', row: { c: 'w' }, want: { text: 'Active', tone: 'positive' } },
    { name: 'a widget with its own status', row: { c: 'web', st: 'Paused' }, want: { text: 'Paused', tone: 'neutral' } },
    { name: 'an RCS brand in review', row: { c: 'rcs', st: 'Reviewing' }, want: { text: 'Reviewing', tone: 'info' } },
    { name: 'a disconnected Signal number', row: { c: 'sig', st: 'Disconnected' }, want: { text: 'Disconnected', tone: 'negative' } },
    { name: 'markup in a status', row: { c: 'tg', st: '<img src=x onerror=alert(1)>' }, want: { text: '<img src=x onerror=alert(1)>', tone: 'neutral' } },
    { name: 'no status', row: { c: 'tw', oc: '4155550101' }, want: null },
    { name: 'a blank status', row: { c: 'tw', st: '  ' }, want: null },
    { name: 'a status that is not text', row: { c: 'tw', st: { x: 1 } }, want: null },
    { name: 'only an id', row: { id: 'abc' }, want: null },
  ])('$name', ({ row, want }) => {
    const got = channelState(row);
    if (want === null) expect(got).toBeNull();
    else expect(got).toMatchObject(want);
  });

  it('passes its own texts through the translation, never the record\'s', () => {
    const tr = (s: string) => `«${s}»`;
    expect(channelState({ c: 'tw', st: 'Pending Carrier Verification' }, tr)?.text).toBe('«Carrier Review Pending»');
    expect(channelState({ c: 'w' }, tr)?.text).toBe('«Active»');
    expect(channelState({ c: 'rcs', st: 'Reviewing' }, tr)?.text).toBe('Reviewing');
    expect(channelState(PENDING, tr)?.text).toBe('Pending (0m 01s)');
  });
});

describe('channel address', () => {
  it.each([
    { kind: 'WhatsApp with a username', row: { c: 'wa', oc: '14155550101', username: '@acme' }, want: '+1 (415) 555-0101 (@acme)' },
    { kind: 'WhatsApp with the bare username', row: { c: 'whatsapp', oc: '4155550101', un: 'acme' }, want: '(415) 555-0101 (@acme)' },
    { kind: 'WhatsApp without a username', row: { c: 'wa', oc: '4155550101' }, want: '(415) 555-0101' },
    { kind: 'voice agent by oc and voice', row: { c: 'va', oc: 'agent-7', voice_voice_id: 'Aria' }, want: 'agent-7 (Aria)' },
    { kind: 'voice agent by its number', row: { c: 'voice', voice_phone: '14155550123' }, want: '+1 (415) 555-0123' },
    { kind: 'voice agent by its name', row: { c: 'voice_agent', n: 'Front desk' }, want: 'Front desk' },
    { kind: 'voice agent with nothing', row: { c: 'va', voice_voice_id: 'Aria' }, want: 'Voice Agent (Aria)' },
    { kind: 'RCS', row: { c: 'rcs', oc: '4155550101' }, want: '(415) 555-0101' },
    { kind: 'Signal', row: { c: 'sig', oc: '14155550101' }, want: '+1 (415) 555-0101' },
    { kind: 'SMS number', row: { c: 'tw', oc: '4155550101' }, want: '(415) 555-0101' },
    { kind: 'SMS number held as a number', row: { c: 'tx', oc: 4155550101 }, want: '(415) 555-0101' },
    { kind: '11 digits outside North America', row: { c: 'tw', oc: '44207946000' }, want: '44207946000' },
    { kind: 'any kind with 10 digits', row: { c: 'tg', oc: '4155550101' }, want: '(415) 555-0101' },
    { kind: 'a 12-digit number stays raw', row: { c: 'tg', oc: '441234567890' }, want: '441234567890' },
    { kind: 'Facebook page', row: { c: 'f', oc: '1029384756' }, want: 'Facebook Page' },
    { kind: 'X', row: { c: 't', oc: 'acme' }, want: '@acme' },
    { kind: 'X handle of digits', row: { c: 't', oc: '4155550101' }, want: '@4155550101' },
    { kind: 'TikTok by username', row: { c: 'tt', oc: '998877', username: 'acme.shop' }, want: '@acme.shop' },
    { kind: 'TikTok by oc', row: { c: 'tiktok', oc: 'acme' }, want: '@acme' },
    { kind: 'web chat', row: { c: 'w', oc: 'wid-123' }, want: 'Ready' },
    { kind: 'Slack', row: { c: 'slack', oc: 'C024BE91L' }, want: 'C024BE91L' },
    { kind: 'unknown code', row: { c: 'zz', oc: 'abc' }, want: 'abc' },
    { kind: 'only an id', row: { id: 'x' }, want: '' },
    { kind: 'markup as text', row: { c: 'tg', oc: '<b>x</b>' }, want: '<b>x</b>' },
  ])('$kind → $want', ({ row, want }) => {
    expect(channelAddress(row)).toBe(want);
  });
});

describe('channel details chips', () => {
  const SMS = { c: 'tw', oc: '4155550101' };
  const chips = (row: Record<string, unknown>) => channelDetails(row).chips.map((c) => [c.label, c.action ?? null]);

  it.each([
    { name: 'a bare SMS number', row: SMS, want: [] },
    {
      name: 'an SMS number that can add everything',
      row: { ...SMS, _canAddWa: true, _canAddSig: true, _canAddRcs: true },
      want: [['+ WhatsApp', 'addWa'], ['+ Add Signal', 'addSignal'], ['+ RCS', 'addRcs']],
    },
    {
      name: 'an SMS number with every linked channel',
      row: { ...SMS, _hasWa: true, _canAddWa: false, _hasSig: true, _hasVa: true, _hasRcs: true, _rcsStatus: 'Active' },
      want: [['WhatsApp Active', 'openWa'], ['Signal Active', 'openSig'], ['Voice Agent Active', 'openVa'], ['RCS Active', 'openRcs']],
    },
    { name: 'RCS in review', row: { ...SMS, _hasRcs: true, _rcsStatus: 'Reviewing' }, want: [['RCS Pending', 'openRcs']] },
    { name: 'RCS without a status', row: { ...SMS, _hasRcs: true }, want: [['RCS Pending', 'openRcs']] },
    { name: 'linked wins over the add flag', row: { ...SMS, _hasWa: true, _canAddWa: true }, want: [['WhatsApp Active', 'openWa']] },
    { name: 'flags that are not true', row: { ...SMS, _hasWa: 'yes', _canAddSig: 1 }, want: [] },
    { name: 'an SMS kind without a number', row: { c: 'tw', _canAddWa: true }, want: [] },
    { name: 'a Signal channel, linked to itself', row: { c: 'sig', oc: '4155550101', _hasSig: true, _sigChanId: 's1' }, want: [] },
    { name: 'an RCS channel, linked to itself', row: { c: 'rcs', oc: '4155550101', _hasRcs: true }, want: [] },
    { name: 'a voice agent with voice and number', row: { c: 'va', voice_voice_id: 'Aria', voice_phone: '4155550123' }, want: [['Aria Voice', null], ['(415) 555-0123', null]] },
    {
      name: 'a voice agent with linked numbers',
      row: { c: 'voice', voice_linked_numbers: ['4155550101', { phone: '4155550102' }, { other: 1 }, 7] },
      want: [['Studio Active', null], ['3 Numbers', null]],
    },
    { name: 'a voice agent with one linked number', row: { c: 'voice', voice_linked_numbers: [{ phone: '14155550102' }] }, want: [['Studio Active', null], ['+1 (415) 555-0102', null]] },
    { name: 'a voice agent with nothing linked', row: { c: 'voice_agent', voice_linked_numbers: 'bad' }, want: [['Studio Active', null]] },
    { name: 'a widget on one site', row: { c: 'w', du: ['s1'] }, want: [['1 Site', null]] },
    { name: 'a widget on sites written as text', row: { c: 'web', du: 's1,s2, ,s3' }, want: [['3 Sites', null]] },
    { name: 'a widget on no site', row: { c: 'w', du: [] }, want: [] },
  ])('$name', ({ row, want }) => {
    expect(chips(row)).toEqual(want);
  });

  it('marks verified and outbound-enabled records', () => {
    const d = channelDetails({ ...SMS, va: 'Acme Dental', ob: 1704300000 });
    expect(d.verified).toBe('Verified SMS: Acme Dental');
    expect(d.outbound).toMatch(/^Outbound Enabled on \d\d\/\d\d\/24$/);
    expect(channelDetails({ ...SMS, ob: true }).outbound).toBe('Outbound Enabled');
    expect(channelDetails({ ...SMS, va: '', ob: 0 })).toEqual({ address: '(415) 555-0101', chips: [] });
  });
});
