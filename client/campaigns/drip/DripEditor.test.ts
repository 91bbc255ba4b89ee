// The editor's save against a fake platform: the first failed check is told and nothing is
// sent; the platform's refusal, a lost connection and success each end as the user expects.

import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { byTestId, mountComponent, notices, settle, unmountAll } from '../../tests/unit/mountComponent';
import { fakeFetch } from '../../core/stores/fake-fetch';
import DripEditor from './DripEditor.vue';
import { loadSequence } from './model';

let pinia: Pinia;
beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
});
afterEach(() => {
  unmountAll();
  vi.unstubAllGlobals();
});

const complete = { id: 'd1', n: 'Welcome', tags: ['t1'], ch: ['c1'], steps: [{ id: 'step_1', b: 'Hi' }], rules: { stopOnStage: true, targetStage: 0 } };

// [case, stored record, platform answer, notice, sent, closed]
test.each<[string, Record<string, unknown>, unknown, string, boolean, boolean]>([
  ['a missing step body is told and nothing is sent', { ...complete, steps: [{ b: 'Hi' }, { b: '' }] }, { ok: true }, 'Step 2 is missing a message body', false, false],
  ['stage 0 saves', complete, { ok: true, id: 'd1' }, 'Drip campaign saved successfully', true, true],
  ['a refusal shows its reason', complete, { ok: false, err: 'Carrier registration pending' }, 'Carrier registration pending', true, false],
  ['a refusal without reason', complete, { ok: false }, 'Failed to save campaign', true, false],
  ['a lost connection', complete, new TypeError('Failed to fetch'), 'Connection error', true, false],
])('%s', async (_name, record, answer, notice, sends, closes) => {
  const f = fakeFetch({ 'a=drip_w': answer });
  const saved = vi.fn();
  const close = vi.fn();
  mountComponent(DripEditor, pinia, {
    initial: loadSequence(record),
    tags: [{ id: 't1', n: 'VIP' }],
    channels: [{ id: 'c1', c: 'tw', n: 'SMS' }],
    stages: [{ label: 'Cold', value: 0 }],
    audience: [],
    onSaved: saved,
    onClose: close,
  });
  await settle();
  byTestId('drip-save')!.click();
  await settle();
  expect(notices()).toContain(notice);
  expect(close).toHaveBeenCalledTimes(closes ? 1 : 0);
  expect(saved).toHaveBeenCalledTimes(closes ? 1 : 0);
  const sent = f.callsTo('a=drip_w');
  expect(sent).toHaveLength(sends ? 1 : 0);
  if (sends) expect(JSON.parse(String((sent[0]!.init.body as FormData).get('data'))).rules.targetStage).toBe(0);
});
