import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { fakeFetch } from '../../core/stores/fake-fetch';
import { useContactsStore } from '../contactsStore';
import { useGlobalStore } from '../../core/stores/global';
import { byTestId, mountComponent, settle, unmountAll } from '../../tests/unit/mountComponent';
import LeadPipeline from './LeadPipeline.vue';

const ACTIVE = 'a'.repeat(24);
const WON = 'b'.repeat(24);
const SCHEMA = { input: [{ n: 'ls', l: 'Lifecycle Stage', t: 's', o: ['New', 'Contacted', 'Qualified', 'Closed'].map((n, i) => ({ n, v: i + 1 })), oc: 4 }], y: 1, mini: [] };

let pinia: Pinia;
beforeEach(() => {
  localStorage.clear();
  pinia = createPinia();
  setActivePinia(pinia);
  useGlobalStore().gvars = { UID: 'me', UOS: 'org1', R: ['c', 'sm'] };
  useContactsStore().contacts = [
    { id: ACTIVE, n: 'Ann Active', ls: 2, lv: 100, ow: ['me'] },
    { id: WON, n: 'Wyn Won', ls: 2, dst: 'won', lv: 200, ow: ['me'] },
  ];
});
afterEach(() => {
  unmountAll();
  vi.unstubAllGlobals();
});

/** A drop of a card's id on a column, as the browser delivers it. */
function dropOn(stage: string, id: string): void {
  const e = new Event('drop', { bubbles: true, cancelable: true });
  Object.defineProperty(e, 'dataTransfer', { value: { getData: (type: string) => (type === 'text/plain' ? id : '') } });
  byTestId(`pipeline-column-${stage}`)!.dispatchEvent(e);
}

test('a drop on "Closed" opens the won dialog for an active lead and only moves a won one', async () => {
  const net = fakeFetch({ 'a=cfr': SCHEMA, 'a=crm_stages': { ok: true }, 'a=wc': { ok: true }, 'a=update_stage': { ok: true } });
  mountComponent(LeadPipeline, pinia, {});
  await settle(10);
  expect(byTestId('pipeline-column-s2')!.textContent).toContain('Ann Active');

  dropOn('s4', ACTIVE);
  await settle(5);
  expect(byTestId('lead-outcome-dialog')).not.toBeNull();
  expect(byTestId('pipeline-column-s2')!.textContent).toContain('Ann Active');
  expect(net.callsTo('/proc/contacts?a=update_stage')).toHaveLength(0);

  dropOn('s4', WON);
  await settle(10);
  expect(byTestId('pipeline-column-s4')!.textContent).toContain('Wyn Won');
  expect(net.calls.filter((c) => c.url.includes('a=update_stage')).map((c) => c.url)).toEqual([`/proc/contacts?a=update_stage&cid=${WON}&stage=s4`]);
});

test('lead names with markup are shown as text', async () => {
  useContactsStore().contacts = [{ id: ACTIVE, n: '<b>Vic</b> <img src=x onerror=alert(1)>', ls: 1 }];
  fakeFetch({ 'a=cfr': SCHEMA, 'a=crm_stages': { ok: true } });
  mountComponent(LeadPipeline, pinia, {});
  await settle(10);
  const name = byTestId('pipeline-column-s1')!.querySelector('[data-testid="lead-card-name"]')!;
  expect(name.textContent).toBe('<b>Vic</b> <img src=x onerror=alert(1)>');
  expect(name.querySelector('img')).toBeNull();
});
