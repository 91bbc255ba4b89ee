import { describe, expect, test } from 'vitest';
import {
  filterSequences,
  isSmsSequence,
  loadSequence,
  moveStep,
  newStep,
  outgoingRecord,
  removeCondition,
  setBranching,
  stagesFromSchema,
  stepsFromGenerated,
  tagNames,
  validateSequence,
  type DripSequence,
} from './model';

const stored = {
  id: 'd1',
  n: 'Welcome',
  tags: ['t1'],
  ch: ['c1'],
  status: 'active',
  steps: [{ b: 'Hi {FIRST}' }, { b: 'Still there?', delay_value: '5', delay_unit: 'hours' }, { id: 'x', b: 'Last call' }],
  rules: { stopOnTag: true, targetTag: 't9' },
  active_enrollments: 4,
  completed_enrollments: 9,
};

const valid = (over: Partial<DripSequence> = {}): DripSequence => ({ ...loadSequence(stored), ...over });

describe('loading', () => {
  test('steps take their number for missing ids and titles; a first step without delay loads 0, later ones 2', () => {
    const seq = loadSequence(stored);
    expect(seq.steps.map((s) => [s.id, s.title, s.delay_value, s.delay_unit])).toEqual([
      ['step_1', 'Step 1', 0, 'days'],
      ['step_2', 'Step 2', '5', 'hours'],
      ['x', 'Step 3', 2, 'days'],
    ]);
    expect(seq.steps[0]).toMatchObject({ stop_on_reply: true, pref_time_start: '09:00', pref_time_end: '17:00', stz: 'recipient', conditions: [] });
  });

  test('rules load with every absent boolean at its listed default; stored false stays false', () => {
    expect(loadSequence(stored).rules).toMatchObject({
      stopOnReply: true, tcpaGuard: true, avoidSundays: true, stopOnTag: true, targetTag: 't9', stopOnStage: false, hasConversionGoal: false,
      deliveryWindowStart: '09:00', deliveryWindowEnd: '18:00', timezoneStrategy: 'stagger',
    });
    const off = loadSequence({ rules: { stopOnReply: false, tcpaGuard: false, avoidSundays: false } }).rules;
    expect([off.stopOnReply, off.tcpaGuard, off.avoidSundays]).toEqual([false, false, false]);
  });

  test.each<[string, unknown]>([['null', null], ['a list', []], ['a text', 'drip']])('a malformed record (%s) loads as an empty sequence', (_n, raw) => {
    expect(loadSequence(raw)).toMatchObject({ id: '', n: '', tags: [], steps: [], status: 'active', rcs_carrier_fallback: 1 });
  });
});

describe('editing steps', () => {
  test('moving swaps with the neighbour; the first up and the last down do nothing', () => {
    const steps = loadSequence(stored).steps;
    expect(moveStep(steps, 0, -1)).toBe(steps);
    expect(moveStep(steps, 2, 1)).toBe(steps);
    expect(moveStep(steps, 0, 1).map((s) => s.id)).toEqual(['step_2', 'step_1', 'x']);
    expect(steps.map((s) => s.id)).toEqual(['step_1', 'step_2', 'x']);
  });

  test('an added step has a random id and the listed defaults', () => {
    expect(newStep(0)).toMatchObject({ title: 'Step 1', delay_value: 0, delay_unit: 'days', useWindow: true, meta_gate_policy: 'standard' });
    expect(newStep(3)).toMatchObject({ title: 'Step 4', delay_value: 2 });
    expect(newStep(0).id).toMatch(/^step_[0-9a-f]{8}$/);
    expect(newStep(0).id).not.toBe(newStep(0).id);
  });

  test('branching on adds one condition, off clears; removing the last condition ends branching', () => {
    const step = newStep(1);
    const on = setBranching(step, true);
    expect(on.conditions).toEqual([{ type: 'has_tag', operator: 'contains', tag_id: '', value: '' }]);
    expect(setBranching(on, true)).toBe(on);
    expect(setBranching(on, false).conditions).toEqual([]);
    expect(removeCondition(on, 0).conditions).toEqual([]);
  });
});

describe('saving', () => {
  test.each<[string, Partial<DripSequence> | ((s: DripSequence) => DripSequence), string | null]>([
    ['a complete sequence', {}, null],
    ['no name', { n: '  ' }, 'Campaign name is required'],
    ['no trigger tag', { tags: [] }, 'At least one trigger tag required'],
    ['no channel', { ch: [] }, 'Select at least one sender channel'],
    ['no step', { steps: [] }, 'Add at least one step to the sequence'],
    ['a step without body', (s) => ({ ...s, steps: s.steps.map((st, i) => (i === 1 ? { ...st, b: ' ' } : st)) }), 'Step 2 is missing a message body'],
    ['stop on tag without tag', (s) => ({ ...s, rules: { ...s.rules, targetTag: '' } }), 'Please select a tag for the stop sequence rule'],
    ['stop on stage 0', (s) => ({ ...s, rules: { ...s.rules, stopOnStage: true, targetStage: 0 } }), null],
    ['stop on no stage', (s) => ({ ...s, rules: { ...s.rules, stopOnStage: true, targetStage: null } }), 'Please select a lifecycle stage for the stop sequence rule'],
  ])('%s', (_name, change, message) => {
    const seq = typeof change === 'function' ? change(valid()) : valid(change);
    expect(validateSequence(seq)).toBe(message);
  });

  test('the posted record normalises steps and never carries the enrolment counters', () => {
    const seq = valid();
    seq.steps[1] = { ...seq.steps[1]!, delay_value: 'soon', useWindow: false };
    const out = outgoingRecord(seq);
    expect(Object.keys(out).sort()).toEqual(['ch', 'id', 'n', 'rcs_carrier_fallback', 'rules', 'status', 'steps', 'tags', 'ty']);
    expect(out.ty).toBe('drip');
    const steps = out.steps as Array<Record<string, unknown>>;
    expect(steps.map((s) => s.delay_value)).toEqual([0, 0, 2]);
    expect(steps[1]).toMatchObject({ pref_time_start: '', pref_time_end: '', stz: 'recipient', stop_on_reply: true, meta_gate_policy: 'standard' });
    expect(steps.every((s) => !('useWindow' in s))).toBe(true);
  });
});

describe('list, channels, stages and the generated sequence', () => {
  const list = [valid(), valid({ id: 'd2', n: 'Wholesale', steps: [newStep(0)] })];

  test.each<[string, string[]]>([
    ['', ['d1', 'd2']],
    ['WHOLE', ['d2']],
    ['last CALL', ['d1']],
    ['nothing like it', []],
  ])('search %j over names and step bodies', (q, ids) => {
    expect(filterSequences(list, q).map((s) => s.id)).toEqual(ids);
  });

  test('trigger tags show as names, unknown ids as themselves, none as "None"', () => {
    const tags = [{ id: 't1', n: 'VIP' }, { i: 'tg2', id: 't2', n: 'Lead' }];
    expect(tagNames(['t1', 't2', 'gone'], tags)).toBe('VIP, Lead, gone');
    expect(tagNames([], tags)).toBe('None');
  });

  test('a sequence is SMS when a selected channel is of an SMS kind or type', () => {
    const channels = [{ id: 'a', c: 'wa' }, { id: 'b', c: 'TW' }, { _id: 'c', c: 'x', type: 'sms' }];
    expect(isSmsSequence(['a'], channels)).toBe(false);
    expect(isSmsSequence(['a', 'b'], channels)).toBe(true);
    expect(isSmsSequence(['c'], channels)).toBe(true);
  });

  test.each<[string, unknown, Array<[string, number | string]>]>([
    ['no schema: the defaults', undefined, [['New', 1], ['Contacted', 2], ['Qualified', 3], ['Closed', 4]]],
    ['the ls field', [{ n: 'ls', o: [{ n: 'Cold', v: 0 }, { label: 'Warm', value: 'w' }, { title: 'Hot', id: 'h' }, {}] }], [['Cold', 0], ['Warm', 'w'], ['Hot', 'h'], ['Stage 4', 4]]],
    ['a field labelled lifecycle stage', [{ n: 'y1', l: ' Lifecycle Stage ', o: [{ n: 'Lead', v: 7 }] }], [['Lead', 7]]],
    ['the field without options', [{ n: 'ls' }], [['New', 1], ['Contacted', 2], ['Qualified', 3], ['Closed', 4]]],
  ])('stages: %s', (_name, input, expected) => {
    expect(stagesFromSchema(input).map((s) => [s.label, s.value])).toEqual(expected);
  });

  test('generated steps take the answer bodies with the listed defaults', () => {
    const steps = stepsFromGenerated({ sequence: [{ body: 'One' }, { b: 'Two', delay_value: 6, delay_unit: 'days' }, { message: 'Three' }, 'junk'] }, 1700);
    expect(steps.map((s) => [s.id, s.b, s.delay_value, s.delay_unit])).toEqual([
      ['step-1700-0', 'One', 0, 'hours'],
      ['step-1700-1', 'Two', 6, 'days'],
      ['step-1700-2', 'Three', 72, 'hours'],
    ]);
    expect(steps[0]).toMatchObject({ useWindow: false, stz: 'America/New_York', pref_time_start: '09:00', me: '' });
    expect(stepsFromGenerated({ ok: true }, 1)).toEqual([]);
  });
});
