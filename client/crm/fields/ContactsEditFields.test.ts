// The designer mounted against a fake platform: what it draws, and how the
// pointer, the keyboard and the buttons reach the saved schema.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { byTestId, mountComponent, notified, settle, unmountAll } from '../../tests/unit/mountComponent';
import { fakeFetch } from '../../core/stores/fake-fetch';
import { useContactsStore } from '../contactsStore';
import type { FieldSchema } from './schema';
import ContactsEditFields from './ContactsEditFields.vue';

const schema = (): FieldSchema => ({
  input: [
    { n: 'f', l: 'First Name', t: 't', top: 0, left: 0, width: 200, height: 40, lo: true, disp: true },
    { n: 'y1', l: 'Source', t: 't', top: 60, left: 0, width: 200, height: 40 },
    { n: 'y2', l: 'Fax', t: 't', top: 120, left: 0, width: 200, height: 40, del: true },
    { n: 'y3', l: '<img src=x onerror=alert(1)>', t: 'l', top: 120, left: 210, width: 200, height: 20, color: '00C5CD', size: 20 },
  ],
  y: 3,
  mini: [0],
});

let pinia: Pinia;
beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
});
afterEach(() => {
  unmountAll();
  vi.unstubAllGlobals();
});

async function mount(cfs: unknown = { ok: true }) {
  const f = fakeFetch({ 'a=cfr': schema(), 'a=count': { ok: true, count: 32 }, 'a=rts': { ok: true, tag: [] }, 'a=cfs': cfs });
  mountComponent(ContactsEditFields, pinia);
  await settle();
  return f;
}

const box = (n: string) => byTestId('field-' + n)!;
const geometry = (n: string) => {
  const s = box(n).style;
  return [s.left, s.top, s.width, s.height].map((v) => parseInt(v, 10));
};
const savedSchema = (f: Awaited<ReturnType<typeof mount>>) =>
  f.callsTo('a=cfs').map((c) => JSON.parse(String((c.init.body as FormData).get('json'))) as FieldSchema);
const pointer = (target: EventTarget, type: string, x: number, y: number) =>
  target.dispatchEvent(new PointerEvent(type, { bubbles: true, cancelable: true, button: 0, clientX: x, clientY: y }));
const key = (el: HTMLElement, k: string, shiftKey = false) => el.dispatchEvent(new KeyboardEvent('keydown', { key: k, shiftKey, bubbles: true }));

describe('the designer', () => {
  it('draws the fields that are not archived at their places, labels as text, and hands the list to the page', async () => {
    await mount();
    expect(document.body.textContent).toContain('CRM: Edit fields');
    expect(byTestId('designer-count')?.textContent).toContain('32');
    expect(geometry('f')).toEqual([0, 0, 200, 40]);
    expect(byTestId('field-y2')).toBeNull();
    expect(box('f').textContent).toContain('Visible in Mini-CRM');
    expect(box('y1').textContent).not.toContain('Visible in Mini-CRM');
    expect(box('y3').querySelector('img')).toBeNull();
    expect(box('y3').textContent).toContain('<img src=x onerror=alert(1)>');
    expect(useContactsStore().fields.map((x) => x.n)).toEqual(['f', 'y1', 'y2', 'y3']);
  });

  it('a drop-down made with the tools is saved, whole schema and mini order, in one request', async () => {
    const f = await mount();
    byTestId('designer-create')!.click();
    await settle();
    byTestId('designer-new-s')!.click();
    await settle();
    expect(byTestId('field-settings-dialog')?.textContent).toContain('Create Field');
    byTestId('field-settings-ok')!.click();
    await settle();
    expect(geometry('y4')).toEqual([0, 160, 410, 40]);
    byTestId('designer-save')!.click();
    await settle();
    const [saved] = savedSchema(f);
    expect(f.callsTo('a=cfs')).toHaveLength(1);
    expect(saved.y).toBe(4);
    expect(saved.input.map((x) => x.n)).toEqual(['f', 'y1', 'y2', 'y3', 'y4']);
    expect(saved.input[4]).toMatchObject({ t: 's', o: [{ n: 'Option 1', v: 1 }, { n: 'Option 2', v: 2 }], disp: true });
    expect(saved.mini).toEqual([0, 4]);
    expect(notified.map((n) => [n.type, n.message])).toEqual([['positive', 'Changes saved successfully']]);
    expect(byTestId('designer-unsaved')).toBeNull();
  });

  it('a drag by the bar and a corner resize land on the grid; a press on the field buttons drags nothing', async () => {
    await mount();
    byTestId('designer-manage')!.click();
    await settle();
    const bar = box('y1').querySelector('[data-testid="field-drag-bar"]')!;
    pointer(bar, 'pointerdown', 100, 100);
    pointer(window, 'pointermove', 147, 123);
    await settle();
    expect(geometry('y1')).toEqual([50, 80, 200, 40]);
    pointer(window, 'pointerup', 147, 123);
    await settle();
    expect(geometry('y1')).toEqual([50, 80, 200, 40]);

    pointer(box('y1').querySelector('[data-testid="field-resize-br"]')!, 'pointerdown', 0, 0);
    pointer(window, 'pointerup', -300, -300);
    await settle();
    expect(geometry('y1')).toEqual([50, 80, 60, 40]);

    pointer(box('y1').querySelector('[data-testid="field-archive"]')!, 'pointerdown', 0, 0);
    pointer(window, 'pointerup', 200, 200);
    await settle();
    expect(geometry('y1')).toEqual([50, 80, 60, 40]);
    expect(byTestId('designer-unsaved')).not.toBeNull();
  });

  it('arrow keys move a field and Shift+arrow keys resize it; a refused save keeps the changes and says so', async () => {
    const f = await mount({ ok: false, err: 'Schema refused' });
    byTestId('designer-manage')!.click();
    await settle();
    key(box('y1'), 'ArrowRight');
    await settle();
    key(box('y1'), 'ArrowDown', true);
    await settle();
    expect(geometry('y1')).toEqual([10, 60, 200, 50]);

    byTestId('designer-save')!.click();
    await settle();
    expect(savedSchema(f)[0].input[1]).toMatchObject({ left: 10, top: 60, height: 50 });
    expect(notified.map((n) => [n.type, n.message])).toEqual([['negative', 'Changes could not be saved: Schema refused']]);
    expect(geometry('y1')).toEqual([10, 60, 200, 50]);
    expect(byTestId('designer-unsaved')).not.toBeNull();

    byTestId('designer-revert')!.click();
    await settle();
    expect(geometry('y1')).toEqual([0, 60, 200, 40]);
  });

  it('an archived field comes back from the tools below all others', async () => {
    await mount();
    byTestId('designer-create')!.click();
    await settle();
    byTestId('designer-archived')!.click();
    await settle();
    byTestId('designer-restore-y2')!.click();
    await settle();
    expect(geometry('y2')).toEqual([0, 160, 200, 40]);
  });
});
