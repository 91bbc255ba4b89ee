// The step card's copy discipline and the list's status toggle, mounted against a fake platform.

import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { defineComponent, h, ref } from 'vue';
import { byTestId, mountComponent, notices, settle, unmountAll } from '../../tests/unit/mountComponent';
import { fakeFetch } from '../../core/stores/fake-fetch';
import { useWsStore } from '../../core/socket/wsstore';
import DripCampaigns from './DripCampaigns.vue';
import DripStepCard from './DripStepCard.vue';
import { loadStep, newCondition, type DripStep } from './model';

let pinia: Pinia;
beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
});
afterEach(() => {
  unmountAll();
  vi.unstubAllGlobals();
});

describe('a step card', () => {
  // A parent that binds the card like v-model and can also change the step itself.
  function mountCard(start: DripStep) {
    const step = ref(start);
    const emitted: DripStep[] = [];
    const Parent = defineComponent({
      setup: () => () =>
        h(DripStepCard, {
          step: step.value,
          index: 0,
          count: 1,
          sms: true,
          tags: [],
          'onUpdate:step': (s: DripStep) => {
            emitted.push(s);
            step.value = s;
          },
        }),
    });
    mountComponent(Parent, pinia);
    return { step, emitted };
  }

  test('an edit is emitted once as a deep copy; a change from outside is taken without echo', async () => {
    const start = { ...loadStep({ b: 'Hello' }, 0), conditions: [newCondition()] };
    const { step, emitted } = mountCard(start);
    await settle();
    expect(emitted).toHaveLength(0);

    const el = byTestId('drip-step-body')!;
    const body = el instanceof HTMLTextAreaElement ? el : el.querySelector('textarea')!;
    body.value = 'Hello there';
    body.dispatchEvent(new Event('input'));
    await settle();
    expect(emitted).toHaveLength(1);
    expect(emitted[0]!.b).toBe('Hello there');
    expect(emitted[0]).not.toBe(start);
    expect(emitted[0]!.conditions).not.toBe(start.conditions);
    expect(start.b).toBe('Hello');

    step.value = { ...step.value, b: 'Replaced by the editor' };
    await settle();
    expect(emitted).toHaveLength(1);
    expect(body.value).toBe('Replaced by the editor');
    expect(byTestId('drip-step-segments')!.textContent).toContain('22');
  });
});

describe('the list', () => {
  const stored = {
    id: 'd1',
    n: 'Welcome',
    tags: ['t1'],
    ch: ['c1'],
    status: 'active',
    rcs_carrier_fallback: 1,
    steps: [{ id: 'step_1', b: 'Hi' }],
    rules: {},
    ty: 'drip',
    active_enrollments: 5,
    completed_enrollments: 2,
  };
  const routes = (write: unknown) => ({
    'a=drip_r': { ok: true, data: [stored, { ...stored, id: 'd2', n: 'Wholesale', steps: [{ b: 'Price list inside' }] }] },
    'a=drip_w': write,
    'chan?a=ro': { ok: true, ch: [{ id: 'c1', c: 'tw', n: 'Main SMS line' }] },
    'a=cfr': { ok: true, input: [], data: [] },
    'a=rts': { ok: true, tag: [{ id: 't1', n: 'VIP' }] },
  });
  const toggle = (id: string) => document.querySelector<HTMLElement>(`[data-id="${id}"] [data-testid="drip-status"]`)!;
  const isOn = (id: string) => toggle(id).getAttribute('aria-checked') === 'true';

  test.each<[string, unknown, boolean, string]>([
    ['accepted: paused', { ok: true, id: 'd1' }, false, 'Drip campaign paused'],
    ['refused: restored', { ok: false, err: 'nope' }, true, 'Failed to update campaign status'],
    ['network failure: restored', new TypeError('offline'), true, 'Failed to update campaign status'],
  ])('a status toggle %s', async (_name, answer, onAfter, notice) => {
    const f = fakeFetch(routes(answer));
    mountComponent(DripCampaigns, pinia);
    await settle();
    expect(document.body.textContent).toContain('Trigger on Tag Add: VIP');
    toggle('d1').click();
    await settle();
    expect(isOn('d1')).toBe(onAfter);
    expect(notices()).toContain(notice);
    const sent = JSON.parse(String((f.callsTo('a=drip_w')[0]!.init.body as FormData).get('data'))) as Record<string, unknown>;
    expect(sent).toMatchObject({ id: 'd1', status: 'inactive', ty: 'drip' });
    expect(sent).not.toHaveProperty('active_enrollments');
    expect(sent).not.toHaveProperty('completed_enrollments');
  });

  test('a drip frame reads the list again; other frames do not', async () => {
    const f = fakeFetch(routes({ ok: true }));
    mountComponent(DripCampaigns, pinia);
    await settle();
    const reads = () => f.callsTo('a=drip_r').length;
    expect(reads()).toBe(1);
    const ws = useWsStore();
    ws.msg = { t: '#all#', ty: 'camp', a: 'x' };
    await settle();
    expect(reads()).toBe(1);
    ws.msg = { t: '#all#', ty: 'drip', a: 'drip_w', id: 'd9' };
    await settle();
    expect(reads()).toBe(2);
  });

  test('the search reads step bodies too', async () => {
    fakeFetch(routes({ ok: true }));
    mountComponent(DripCampaigns, pinia, { search: 'price LIST' });
    await settle();
    expect([...document.querySelectorAll('[data-testid="drip-row"]')].map((e) => e.getAttribute('data-id'))).toEqual(['d2']);
  });
});
