// The grid mounted with small fixtures: what it draws, which events a user's
// clicks send to the page, and that it never turns a value into markup.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { byTestId, mountComponent, settle, typeInto, unmountAll } from '../../tests/unit/mountComponent';
import GridPage, { type GridTool } from './GridPage.vue';

let pinia: Pinia;
let clicked: unknown[];
let dnc: unknown[];
beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
  clicked = [];
  dnc = [];
  vi.stubGlobal('fetch', vi.fn(async () => new Response('{"ok":true}')));
});
afterEach(() => {
  unmountAll();
  vi.unstubAllGlobals();
});

const people = [
  { id: 'a', n: 'Ada', p: '14155550101', city: 'Oakland' },
  { id: 'b', n: 'Bo', p: '12125550199', city: '' },
  { id: 'c', n: 'Cy', p: '13105550123' },
];

async function mount(props: Record<string, unknown>) {
  const el = mountComponent(GridPage, pinia, {
    onClicked: (p: unknown) => clicked.push(p),
    onDncFilter: (v: unknown) => dnc.push(v),
    ...props,
  });
  await settle();
  return el;
}
const names = (el: HTMLElement) => [...el.querySelectorAll('[data-testid="grid-row"]')].map((r) => r.querySelectorAll('td')[0].textContent?.trim());
const total = (el: HTMLElement) => byTestId('grid-total', el)?.textContent?.trim();

describe('GridPage', () => {
  it('searches every field, also one that is not a column, and counts what it keeps', async () => {
    const el = await mount({ data: people, columns: { Name: 'n' } });
    expect(total(el)).toBe('Total Records: 3');
    typeInto('grid-search', '415', el);
    await settle();
    expect(names(el)).toEqual(['Ada']);
    expect(total(el)).toBe('Total Records: 1');
  });

  it('counts with thousands separators', async () => {
    const data = Array.from({ length: 1234 }, (_, i) => ({ id: i, n: 'r' + i }));
    const el = await mount({ data, columns: { Name: 'n' } });
    expect(total(el)).toBe('Total Records: 1,234');
  });

  it('sorts on header clicks, missing values last ascending and first descending', async () => {
    const el = await mount({ data: people, columns: { Name: 'n', City: 'city' } });
    const header = byTestId('grid-sort-city', el)!;
    header.click();
    await settle();
    expect(names(el)).toEqual(['Ada', 'Bo', 'Cy']);
    expect(header.closest('th')?.getAttribute('aria-sort')).toBe('ascending');
    header.click();
    await settle();
    expect(names(el)).toEqual(['Bo', 'Cy', 'Ada']);
    expect(header.closest('th')?.getAttribute('aria-sort')).toBe('descending');
    expect(byTestId('grid-sort-n', el)!.closest('th')?.getAttribute('aria-sort')).toBe('none');
  });

  it('starts sorted by sortBy and sortDesc', async () => {
    const el = await mount({ data: people, columns: { Name: 'n' }, sortBy: 'n', sortDesc: true });
    expect(names(el)).toEqual(['Cy', 'Bo', 'Ada']);
  });

  it('pages, and a cleared search returns to the page the user was on', async () => {
    const data = Array.from({ length: 7 }, (_, i) => ({ id: i + 1, n: `row ${i + 1}`, tag: i === 0 ? 'needle' : '' }));
    const el = await mount({ data, columns: { Name: 'n' }, perpage: 3 });
    expect(names(el)).toEqual(['row 1', 'row 2', 'row 3']);
    const pageThree = [...el.querySelectorAll<HTMLElement>('[data-testid="grid-pages"] button')].find((b) => b.textContent?.trim() === '3');
    pageThree!.click();
    await settle();
    expect(names(el)).toEqual(['row 7']);
    typeInto('grid-search', 'needle', el);
    await settle();
    expect(names(el)).toEqual(['row 1']);
    typeInto('grid-search', '', el);
    await settle();
    expect(names(el)).toEqual(['row 7']);
  });

  it('shows tools on the hovered row only where their condition allows, and reports their clicks', async () => {
    const tools: GridTool[] = [
      { name: 'edit', desc: 'Edit', icon: 'edit' },
      { name: 'delete', desc: 'Delete', icon: 'delete', condition: (r) => r.id !== 'b' },
    ];
    const el = await mount({ data: people, columns: { Name: 'n' }, tools });
    const rows = el.querySelectorAll<HTMLElement>('[data-testid="grid-row"]');
    const toolsOf = (r: Element) => [...r.querySelectorAll('[data-testid^="grid-tool-"]')].map((b) => b.getAttribute('aria-label'));
    expect(toolsOf(rows[0])).toEqual([]); // nothing until hovered
    rows[1].dispatchEvent(new MouseEvent('mouseenter'));
    await settle();
    expect(toolsOf(rows[1])).toEqual(['Edit']);
    rows[0].dispatchEvent(new MouseEvent('mouseenter'));
    await settle();
    expect(toolsOf(rows[0])).toEqual(['Edit', 'Delete']);
    rows[0].querySelector<HTMLElement>('[data-testid="grid-tool-delete"]')!.click();
    expect(clicked).toEqual([['delete', 'a']]); // the tool's click does not also open the row
  });

  it('shows the allowed tools on every row with alwaysTools', async () => {
    const tools: GridTool[] = [{ name: 'delete', desc: 'Delete', icon: 'delete', condition: (r) => r.id !== 'b' }];
    const el = await mount({ data: people, columns: { Name: 'n' }, tools, alwaysTools: true });
    const counts = [...el.querySelectorAll('[data-testid="grid-row"]')].map((r) => r.querySelectorAll('[data-testid="grid-tool-delete"]').length);
    expect(counts).toEqual([1, 0, 1]);
  });

  it('reports row clicks, the add button, phone calls and the flags filter', async () => {
    const el = await mount({ data: people, columns: { Name: 'n', Phone: 'p' }, useflags: true });
    el.querySelector<HTMLElement>('[data-testid="grid-row"] td:nth-child(2)')!.click();
    byTestId('grid-add', el)!.click();
    el.querySelector<HTMLElement>('a[title="1-Click Call Contact via WebRTC"]')!.click();
    const row = el.querySelector<HTMLElement>('[data-testid="grid-row"]')!;
    row.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }));
    byTestId('grid-flags-filter', el)!.click();
    expect(clicked).toEqual([['row', 'a'], 'addMain', ['call', 'a'], ['row', 'a']]);
    expect(dnc).toEqual([true]);
    expect(el.querySelector('a[title="1-Click Call Contact via WebRTC"]')?.textContent).toBe('+1 (415) 555-0101');
  });

  it('puts the labelled add button on the left for user grids, without its "+ "', async () => {
    const el = await mount({ data: people, columns: { Name: 'n' }, type: 'user', addLabel: '+ Add Member' });
    expect(byTestId('grid-add', el)?.textContent?.trim()).toContain('Add Member');
    expect(byTestId('grid-add', el)?.textContent).not.toContain('+ ');
  });

  it('hides search and add when asked', async () => {
    const el = await mount({ data: people, columns: { Name: 'n' }, hidesearch: true, hideadd: true });
    expect(byTestId('grid-search', el)).toBeNull();
    expect(byTestId('grid-add', el)).toBeNull();
  });

  it('reports an IP click with the address and row, and opens the IP dialog', async () => {
    const row = { id: 9, ip: '203.0.113.5' };
    const el = await mount({ data: [row], columns: { IP: 'ip' } });
    el.querySelector<HTMLElement>('a[title="Click to view IP geolocation details"]')!.click();
    await settle();
    expect(clicked).toEqual([['ip', '203.0.113.5', row]]);
    expect(byTestId('ip-info')?.textContent).toContain('203.0.113.5');
  });

  it('renders markup in any cell as text', async () => {
    const evil = '<img src=x onerror="window.__pwned=1">';
    const row = { id: evil, n: evil, tags: [evil], ul: evil, p: evil, d: evil, domain: evil, rank: evil, st: evil, oc: evil };
    const columns = { N: 'n', T: 'tags', U: 'ul', P: 'p', D: 'd', Dom: 'domain', R: 'rank', S: 'st', O: 'oc' };
    const el = await mount({ data: [row], columns, useflags: true, type: 'contact' });
    expect(el.querySelector('[data-testid="grid-row"] img[src="x"]')).toBeNull();
    expect(el.querySelector('[data-testid="grid-row"]')?.textContent).toContain(evil);
    const hrefs = [...el.querySelectorAll('[data-testid="grid-row"] a')].map((a) => a.getAttribute('href'));
    expect(hrefs.every((h) => h === '#' || h?.startsWith('https://'))).toBe(true);
  });

  it('links domains and places with noopener', async () => {
    const el = await mount({ data: [{ id: 1, domain: 'example.test', local: 'Oakland' }], columns: { D: 'domain', L: 'local' } });
    const links = [...el.querySelectorAll<HTMLAnchorElement>('a[target="_blank"]')];
    expect(links.map((a) => a.getAttribute('href'))).toEqual([
      'https://example.test',
      'https://www.google.com/maps/search/?api=1&query=Oakland',
    ]);
    expect(links.every((a) => a.rel.includes('noopener'))).toBe(true);
  });

  it('names each flag of a row in its warning, unknown codes as they are', async () => {
    const el = await mount({ data: [{ id: 1, n: 'x', flg: ['dnc', 'zz'] }, { id: 2, n: 'y' }], columns: { N: 'n' }, useflags: true });
    const icons = el.querySelectorAll('[data-testid="grid-row"] .grid-page__flag-col [aria-label]');
    expect([...icons].map((i) => i.getAttribute('aria-label'))).toEqual(['Do not call, zz']);
  });

  it('shows initials in the avatar column of a contact grid', async () => {
    const el = await mount({ data: [{ id: 1, nf: 'ada', nl: 'lovelace' }, { id: 2 }], columns: { Id: 'id' }, type: 'contact' });
    expect([...el.querySelectorAll('[data-testid="grid-initials"]')].map((e) => e.textContent)).toEqual(['AL', '?']);
  });
});
