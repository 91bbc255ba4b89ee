import { describe, expect, it } from 'vitest';
import {
  applyPending,
  chanAddedFrom,
  creationTime,
  deriveChannelFields,
  fbAvail,
  inboxChoices,
  isMaskedToken,
  needsStatusColumn,
  providerErrorMessage,
  rcsInReview,
  readOutcome,
  stripDerived,
  updateAddress,
  updateLogLine,
  type ChannelRow,
} from './channelRecords';

const NOW = 1_760_000_000;
const idAt = (sec: number) => sec.toString(16).padStart(8, '0') + 'abcdef0123456789';

describe('number matching between networks', () => {
  it.each([
    ['SMS without the leading 1, WhatsApp with it', '4155550101', '14155550101'],
    ['SMS with the leading 1, WhatsApp without it', '14155550101', '4155550101'],
    ['both formatted differently', '+1 (415) 555-0101', '1-415-555-0101'],
    ['same 12-digit international number', '447700900123', '447700900123'],
  ])('%s', (_, sms, wa) => {
    const [s, w] = deriveChannelFields(
      [
        { id: 'sms1', c: 'tw', oc: sms },
        { id: 'wa1', c: 'wa', oc: wa },
      ],
      NOW,
    );
    expect(s).toMatchObject({ _hasWa: true, _waChanId: 'wa1', _canAddWa: false, _isSms: true, _isPhone: true });
    expect(w).toMatchObject({ _isSms: false, _isPhone: true });
  });

  it('offers adding only for numbers of at least ten digits once the leading 1 is put on', () => {
    const rows = deriveChannelFields(
      [
        { id: 'a', c: 'tw', oc: '4155550101' },
        { id: 'b', c: 'tx', oc: '555010' },
      ],
      NOW,
    );
    expect(rows.map((r) => [r._hasWa, r._canAddWa, r._canAddSig, r._canAddRcs])).toEqual([
      [false, true, true, true],
      [false, false, false, false],
    ]);
  });

  it('matches Signal for SMS and WhatsApp numbers; a Signal channel points at itself; others have none', () => {
    const rows = deriveChannelFields(
      [
        { id: 'sms', c: 'tw', oc: '4155550122' },
        { id: 'wa', c: 'whatsapp', oc: '14155550122' },
        { id: 'sig', c: 'sig', oc: '14155550122' },
        { id: 'mail', c: 'gm', oc: '14155550122' },
      ],
      NOW,
    );
    expect(rows.map((r) => [r._hasSig, r._sigChanId, r._canAddSig])).toEqual([
      [true, 'sig', false],
      [true, 'sig', false],
      [true, 'sig', false],
      [false, '', false],
    ]);
  });

  it('finds the voice agent by its own number, its address or any linked number', () => {
    const rows = deriveChannelFields(
      [
        { id: 's1', c: 'tw', oc: '4155550001' },
        { id: 's2', c: 'tw', oc: '4155550002' },
        { id: 's3', c: 'tw', oc: '4155550003' },
        { id: 's4', c: 'tw', oc: '4155550004' },
        { id: 'va1', c: 'va', oc: '', voice_phone: '+14155550001', voice_linked_numbers: ['14155550002', { phone: '4155550003' }, null] },
      ],
      NOW,
    );
    expect(rows.slice(0, 4).map((r) => r._vaChanId)).toEqual(['va1', 'va1', 'va1', '']);
  });
});

describe('RCS status', () => {
  it.each([
    ['st Reviewing', { st: 'Reviewing' }, 'Reviewing', 'Reviewing', ''],
    ['st REVIEWING', { st: 'REVIEWING' }, 'Reviewing', 'REVIEWING', ''],
    ['brand in review', { st: 'Active', rcs_config: { brand_status: 'REVIEWING' } }, 'Reviewing', 'Reviewing', 'REVIEWING'],
    ['verified brand', { st: 'Active', rcs_config: { brand_status: 'VERIFIED' } }, 'Active', 'Active', 'VERIFIED'],
    ['no st at all', {}, 'Active', undefined, ''],
    ['null rcs_config', { st: 'Launching', rcs_config: null }, 'Launching', 'Launching', ''],
  ])('%s', (_, extra, status, st, brand) => {
    const [sms, rcs] = deriveChannelFields([{ id: 'sms', c: 'tw', oc: '14155550190' }, { id: 'r', c: 'rcs', oc: '4155550190', ...extra }], NOW);
    expect(rcs).toMatchObject({ _rcsStatus: status, _rcsBrandStatus: brand, _hasRcs: true, _rcsChanId: 'r' });
    expect(rcs.st).toBe(st);
    // The SMS channel of the same number shows the RCS channel's state.
    expect(sms).toMatchObject({ _hasRcs: true, _rcsChanId: 'r', _rcsStatus: status, _rcsBrandStatus: brand, _canAddRcs: false });
  });

  it('counts a channel in review for the background checks by st, brand or derived status, ignoring case', () => {
    const rows = deriveChannelFields(
      [
        { id: '1', c: 'rcs', st: 'reviewing' },
        { id: '2', c: 'rbm', rcs_config: { brand_status: 'REVIEWING' } },
        { id: '3', c: 'rcs', st: 'Active' },
        { id: '4', c: 'tw', oc: '1', st: 'Reviewing' },
      ],
      NOW,
    );
    expect(rows.map(rcsInReview)).toEqual([true, true, false, false]);
  });
});

describe('carrier provisioning window', () => {
  it.each([
    ['1799 s old (seconds)', { d: NOW - 1799 }, 'Pending (0m 01s)', '0m 01s'],
    ['just made', { d: NOW }, 'Pending (30m 00s)', '30m 00s'],
    ['61 s old', { d: NOW - 61 }, 'Pending (28m 59s)', '28m 59s'],
    ['d in milliseconds', { d: (NOW - 600) * 1000 + 999 }, 'Pending (20m 00s)', '20m 00s'],
    ['no d, 24-char id', { id: idAt(NOW - 1200) }, 'Pending (10m 00s)', '10m 00s'],
    ['d as numeric text', { d: String(NOW - 1799) }, 'Pending (0m 01s)', '0m 01s'],
    ['d as garbage text falls back to the id', { d: 'yesterday', id: idAt(NOW - 10) }, 'Pending (29m 50s)', '29m 50s'],
  ])('pending: %s', (_, rec, timer, short) => {
    const r: ChannelRow = { id: 'x', c: 'tw', oc: '14155550100', ...rec };
    applyPending(r, NOW);
    expect(r).toMatchObject({ _isPendingSms: true, _pendingTimerText: timer, _pendingTimeShort: short });
  });

  it.each([
    ['exactly 1800 s old', { d: NOW - 1800 }],
    ['made in the future', { d: NOW + 5 }],
    ['neither d nor a 24-character id', { id: '12345' }],
    ['garbage d and a short id', { d: 'soon', id: 'abc' }],
    ['id that is not hex', { id: 'zzzzzzzz' + '0'.repeat(16) }],
    ['not an SMS kind', { c: 'wa', d: NOW - 5 }],
    ['an SMS kind without a number', { oc: '', d: NOW - 5 }],
    ['d as an object', { d: { t: NOW }, id: 'nope' }],
  ])('not pending: %s', (_, rec) => {
    const r: ChannelRow = { id: 'x', c: 'tw', oc: '14155550100', _isPendingSms: true, _pendingTimerText: 'old', ...rec };
    applyPending(r, NOW);
    expect(r._isPendingSms).toBeUndefined();
    expect(r._pendingTimerText).toBeUndefined();
  });

  it('reads creation times from seconds, milliseconds and the id', () => {
    expect(creationTime({ d: 1_700_000_000 })).toBe(1_700_000_000);
    expect(creationTime({ d: 1_700_000_000_999 })).toBe(1_700_000_000);
    expect(creationTime({ id: idAt(1_700_000_123) })).toBe(1_700_000_123);
    expect(creationTime({ d: null, id: 5 })).toBeNull();
  });

  it('shows the Status column while a number is pending and drops it at 1800 s', () => {
    const list: ChannelRow[] = [
      { id: 'a', c: 'tw', oc: '14155550100', d: NOW - 1799 },
      { id: 'b', c: 'gm', oc: 'x@y.z', st: 'Active' },
      { id: 'c', c: 'w' },
    ];
    deriveChannelFields(list, NOW);
    expect(needsStatusColumn(list)).toBe(true);
    for (const r of list) applyPending(r, NOW + 1);
    expect(needsStatusColumn(list)).toBe(false);
  });

  it.each([
    ['a state other than Active', [{ st: 'Disconnected' }], true],
    ['only Active, empty or missing states', [{ st: 'Active' }, { st: '' }, {}, { st: null }], false],
  ])('Status column for %s', (_, list, shown) => {
    expect(needsStatusColumn(list as ChannelRow[])).toBe(shown);
  });
});

describe('records from the platform', () => {
  it('survives records with only an id, unknown codes, and non-records', () => {
    const rows = deriveChannelFields([{ id: 'only' }, { id: 'u', c: 'zz-unknown', oc: '4155550100' }, null as unknown as ChannelRow, 'x' as unknown as ChannelRow], NOW);
    expect(rows).toHaveLength(2);
    expect(rows[0]).toMatchObject({ _isSms: false, _isPhone: false, _hasSig: false });
    expect(needsStatusColumn(rows)).toBe(false);
  });

  it('gives a web chat without st the state Active', () => {
    const [wc, other] = deriveChannelFields([{ id: 'w', c: 'w' }, { id: 'e', c: 'web', st: 'Paused' }], NOW);
    expect(wc).toMatchObject({ st: 'Active', _isWebchat: true, _hasWebchat: true, _webchatStatus: 'Active' });
    expect(other).toMatchObject({ _webchatStatus: 'Paused' });
  });

  it('strips every derived field, keeping _id', () => {
    const [r] = deriveChannelFields([{ id: 'a', _id: 'A', c: 'tw', oc: '14155550100', d: NOW }], NOW);
    expect(Object.keys(stripDerived(r)).sort()).toEqual(['_id', 'c', 'd', 'id', 'oc']);
  });

  it.each([
    ['no inbox list, even with channels', { ok: true, c: [{ id: 'a' }] }, '/signin?getvars1'],
    ['unreadable answer (HTML page, failed call)', null, '/signin?getvars2'],
  ])('sends to sign-in on %s', (_, answer, to) => {
    expect(readOutcome(answer, false)).toEqual({ kind: 'signin', to });
  });

  it('takes c, else ch, and gives records an empty du list for web-builder users', () => {
    const a = readOutcome({ g: [], c: [{ id: 'a' }], ch: [{ id: 'b' }] }, false);
    const b = readOutcome({ g: [], ch: [{ id: 'b', du: ['s1'] }, { id: 'c' }], cha: [{ c: 'fb', oc: '1' }] }, true);
    expect(a.kind === 'list' && a.channels.map((r) => r.id)).toEqual(['a']);
    expect(b.kind === 'list' && b.channels.map((r) => r.du)).toEqual([['s1'], []]);
    expect(b.kind === 'list' && b.cha).toHaveLength(1);
  });

  it('offers the read inboxes, else the inboxes of the groups map', () => {
    expect(inboxChoices([{ id: 'i1', n: 'Main', chanCnt: 2 }, { _id: 7, n: 'Sales' }], {})).toEqual([
      { id: 'i1', n: 'Main', chanCnt: 2 },
      { id: '7', n: 'Sales', chanCnt: 0 },
    ]);
    expect(inboxChoices([], { g1: { t: 'i', n: 'Main' }, u1: { t: 'u', n: 'Ann' } })).toEqual([{ id: 'g1', n: 'Main', chanCnt: 0 }]);
  });

  it('lists Meta accounts not yet connected', () => {
    const cha = [
      { c: 'fb', oc: 111 },
      { c: 'ig', oc: '222' },
      { c: 'tg', oc: '333' },
    ];
    expect(fbAvail(cha, [{ id: 'x', c: 'f', oc: '111' }])).toEqual([{ c: 'ig', oc: '222' }]);
  });
});

describe('single-field updates', () => {
  it('encodes every value and adds id, kind and space when known', () => {
    const url = updateAddress({ id: 'i1', _id: 'I1', c: 'tw', oc: '+1 415', s: 'sp' }, 'n', 'Sales & Support #1 ✨');
    const q = new URLSearchParams(url.split('?')[1]);
    expect(Object.fromEntries(q)).toEqual({ a: 'cu', oc: '+1 415', k: 'n', v: 'Sales & Support #1 ✨', id: 'I1', c: 'tw', s: 'sp' });
    expect(updateAddress({ oc: 'x' }, 'g', '1')).toBe('/proc/chan?a=cu&oc=x&k=g&v=1');
  });

  it('never writes a token to the log and takes a masked token for no change', () => {
    expect(updateLogLine('t', 'EAAG-secret-token')).not.toContain('secret');
    expect(updateLogLine('n', 'New name')).toContain('New name');
    expect([' ***abcd', '***', 'abc***', ''].map(isMaskedToken)).toEqual([true, true, false, false]);
  });
});

describe('provider returns and window messages', () => {
  it.each([
    ['TwitterError1', ['Failed to initiate X (Twitter) authorization. Please try again.', '']],
    ['Canceled', ['Channel authorization was canceled.', '']],
    ['toString', ['Error: ', 'toString']],
    ['<img src=x onerror=alert(1)>', ['Error: ', '<img src=x onerror=alert(1)>']],
  ])('%s', (code, msg) => {
    expect(providerErrorMessage(code)).toEqual(msg);
  });

  it.each([
    ['http://127.0.0.1:8787', true],
    ['http://127.0.0.1:5173', true],
    ['http://127.0.0.1:9999', false],
    ['null', false],
    ['', false],
  ])('chan_added from %s taken: %s', (origin, taken) => {
    expect(chanAddedFrom(origin, ['http://127.0.0.1:8787', 'http://127.0.0.1:5173'])).toBe(taken);
  });
});
