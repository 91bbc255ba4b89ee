// The Status and Details cells, mounted inside a row: what they show and what pressing them reports.

import { afterEach, describe, expect, it } from 'vitest';
import { defineComponent, h, type Component } from 'vue';
import { createPinia } from 'pinia';
import { byTestId, mountComponent, settle, unmountAll } from '../../tests/unit/mountComponent';
import GridPage from '../../crm/grid/GridPage.vue';
import ChannelDetailsCell from './ChannelDetailsCell.vue';
import ChannelStateCell from './ChannelStateCell.vue';

afterEach(unmountAll);

/** Mounts a cell inside a clickable row, as the grid does, recording the cell's actions and the row's clicks. */
async function inRow(cell: Component, row: Record<string, unknown>) {
  const actions: string[] = [];
  let rowClicks = 0;
  const Row = defineComponent({
    setup: () => () => h('div', { onClick: () => rowClicks++ }, [h(cell, { row, onAction: (name: string) => actions.push(name) })]),
  });
  mountComponent(Row, createPinia());
  await settle();
  return { actions, rowClicks: () => rowClicks };
}

const XSS = '<img src=x onerror="window.__pwned=1">';

describe('details cell', () => {
  it('reports the chip pressed, by mouse or keyboard, without clicking the row', async () => {
    const { actions, rowClicks } = await inRow(ChannelDetailsCell, {
      c: 'tw', oc: '4155550101', _hasWa: true, _waChanId: 'wa1', _canAddSig: true, _hasRcs: true, _rcsStatus: 'Reviewing',
    });
    expect(byTestId('channel-address')?.textContent).toBe('(415) 555-0101');
    byTestId('channel-chip-wa')!.click();
    byTestId('channel-chip-rcs')!.click();
    byTestId('channel-chip-sig')!.dispatchEvent(new KeyboardEvent('keyup', { key: 'Enter', keyCode: 13, bubbles: true }));
    expect(actions).toEqual(['openWa', 'openRcs', 'addSignal']);
    expect(rowClicks()).toBe(0);
    expect(byTestId('channel-chip-rcs')?.textContent).toContain('RCS Pending');
    expect(byTestId('channel-chip-wa')?.getAttribute('role')).toBe('button');
  });

  it('leaves informational chips as plain text that passes clicks on to the row', async () => {
    const { actions, rowClicks } = await inRow(ChannelDetailsCell, { c: 'va', voice_voice_id: 'Aria', voice_linked_numbers: ['4155550101', '4155550102'] });
    expect(byTestId('channel-chip-voice')?.textContent).toContain('Aria Voice');
    expect(byTestId('channel-chip-numbers')?.textContent).toContain('2 Numbers');
    expect(byTestId('channel-chip-voice')?.hasAttribute('role')).toBe(false);
    byTestId('channel-chip-voice')!.click();
    expect(actions).toEqual([]);
    expect(rowClicks()).toBe(1);
  });

  it('names its marks for screen readers', async () => {
    await inRow(ChannelDetailsCell, { c: 'tw', oc: '4155550101', va: 'Acme Dental', ob: 1704300000 });
    const verified = byTestId('channel-verified')!;
    expect(verified.getAttribute('aria-label')).toBe('Verified SMS: Acme Dental');
    expect(verified.getAttribute('aria-hidden')).toBe('false');
    expect(byTestId('channel-outbound')?.getAttribute('aria-label')).toMatch(/^Outbound Enabled on /);
  });

  it('shows markup in any field as text', async () => {
    await inRow(ChannelDetailsCell, { c: 'zz', oc: XSS, va: XSS });
    await inRow(ChannelStateCell, { c: 'zz', st: XSS });
    expect(byTestId('channel-address')?.textContent).toBe(XSS);
    expect(byTestId('channel-state')?.textContent).toContain(XSS);
    expect(byTestId('channel-verified')?.getAttribute('aria-label')).toBe(`Verified SMS: ${XSS}`);
    expect(document.body.querySelector('img')).toBeNull();
  });
});

describe('state cell', () => {
  it('opens the editor from a state that asks for review', async () => {
    const { actions, rowClicks } = await inRow(ChannelStateCell, { c: 'tw', st: 'Action Required' });
    const chip = byTestId('channel-state')!.querySelector<HTMLElement>('[role="button"]')!;
    expect(chip.textContent).toContain('Action Required');
    expect(chip.getAttribute('aria-label')).toBe('Action Required. Carrier requested additional documentation. Click to review.');
    chip.click();
    expect(actions).toEqual(['edit']);
    expect(rowClicks()).toBe(0);
  });

  it('shows other states without an action, and nothing without a state', async () => {
    await inRow(ChannelStateCell, { c: 'tw', oc: '4155550101', _isPendingSms: true, _pendingTimerText: 'Pending (29m 59s)' });
    expect(byTestId('channel-state')?.textContent?.trim()).toBe('Pending (29m 59s)');
    expect(byTestId('channel-state')?.querySelector('[role="button"]')).toBeNull();
    unmountAll();
    await inRow(ChannelStateCell, { c: 'tw', oc: '4155550101' });
    expect(byTestId('channel-state')).toBeNull();
  });
});

describe('in the data grid', () => {
  it('turns a chip or a state into the page\'s action on that row, and the rest of the row into a row click', async () => {
    const clicked: unknown[] = [];
    const el = mountComponent(GridPage, createPinia(), {
      data: [
        { id: 'sms1', c: 'tw', oc: '4155550101', n: 'Main line', _canAddWa: true, _hasSig: true, _sigChanId: 'sig1' },
        { id: 'sms2', c: 'tw', oc: '4155550102', n: 'Second line', st: 'Action Required' },
      ],
      columns: { Name: 'n', Details: 'oc', Status: 'st' },
      onClicked: (p: unknown) => clicked.push(p),
    });
    await settle();
    const rows = [...el.querySelectorAll<HTMLElement>('[data-testid="grid-row"]')];
    const rowNamed = (name: string) => rows.find((r) => r.textContent?.includes(name))!;
    byTestId('channel-chip-wa', rowNamed('Main line'))!.click();
    byTestId('channel-chip-sig', rowNamed('Main line'))!.click();
    byTestId('channel-state', rowNamed('Second line'))!.querySelector<HTMLElement>('[role="button"]')!.click();
    byTestId('channel-address', rowNamed('Second line'))!.click();
    expect(clicked).toEqual([['addWa', 'sms1'], ['openSig', 'sms1'], ['edit', 'sms2'], ['row', 'sms2']]);
  });
});
