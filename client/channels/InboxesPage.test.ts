import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { defineComponent, h } from 'vue';
import { QLayout, QPageContainer } from 'quasar';
import { fakeFetch } from '../core/stores/fake-fetch';
import { byTestId, inputOf, mountComponent, settle, typeInto, unmountAll } from '../tests/unit/mountComponent';
import InboxesPage from './InboxesPage.vue';

let pinia: Pinia;
beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  unmountAll();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

// A page lives in the layout's page container, as under the router.
const InLayout = defineComponent({ render: () => h(QLayout, { view: 'hHh lpR fFf' }, () => h(QPageContainer, () => h(InboxesPage))) });

const pressEnter = (input: HTMLInputElement) => input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', code: 'Enter', keyCode: 13, bubbles: true }));

test('an object instead of a list shows the empty state, whose Start opens the add dialog; a name of spaces is refused there with no request', async () => {
  const net = fakeFetch({ '/proc/inboxes?a=r': { ok: true, inboxes: [{ id: 'b1', n: 'Main' }] }, '/proc/inboxes?a=s': { ok: true, id: 'b2' } });
  const el = mountComponent(InLayout, pinia);
  await settle();
  expect(el.querySelector('h1')?.textContent).toBe('Inboxes');
  const empty = byTestId('inboxes-empty', el);
  expect(empty?.textContent).toContain("Let's create an inbox");
  expect(empty?.textContent).toContain('Manage inboxes here, use them everywhere.');
  expect(byTestId('inboxes-grid', el)).toBeNull();

  byTestId('inboxes-start', el)?.click();
  await settle();
  const dialog = document.querySelector('[role="dialog"]');
  const heading = dialog?.querySelector('h2');
  expect(heading?.textContent).toBe('Add Inbox');
  expect(dialog?.getAttribute('aria-labelledby')).toBe(heading?.id);
  const input = inputOf('inbox-name');
  expect([input.getAttribute('maxlength'), input.getAttribute('autocomplete'), input.getAttribute('aria-label')]).toEqual(['100', 'off', 'Inbox Name']);
  expect(byTestId('inbox-error')).toBeNull();

  typeInto('inbox-name', '    ');
  await settle();
  pressEnter(input);
  await settle();
  expect(byTestId('inbox-error')?.textContent?.trim()).toBe('Error: Name is required');
  expect(byTestId('inbox-error')?.getAttribute('role')).toBe('alert');
  expect(net.callsTo('a=s')).toEqual([]);

  // Enter with a name saves, closes and reads the list and the groups again.
  typeInto('inbox-name', ' Night shift ');
  await settle();
  pressEnter(input);
  await settle();
  expect(net.callsTo('a=s').map((c) => c.url)).toEqual(['/proc/inboxes?a=s&i=add&n=Night%20shift']);
  expect(net.callsTo('/proc/inboxes?a=r')).toHaveLength(2);
  expect(net.callsTo('/proc2/chat?a=lg')).toHaveLength(1);
});

test('rows show in the grid with the three columns and the add button', async () => {
  fakeFetch({ '/proc/inboxes?a=r': [{ id: 'b1', n: 'Main', chanCnt: 3, userCnt: 4 }, { id: 'b2', n: 'Sales', chanCnt: 0, userCnt: 1 }] });
  const el = mountComponent(InLayout, pinia);
  await settle();
  const grid = byTestId('inboxes-grid', el);
  expect(grid?.textContent).toContain('Channel Count');
  expect(grid?.textContent).toContain('User Count');
  expect(grid?.textContent).toContain('Sales');
  expect(byTestId('inboxes-empty', el)).toBeNull();
});
