// The contact form designer against the simulator: a field placed with the
// pointer lands on the grid and stays after a reload; a save the platform
// refuses leaves the changes on screen to be saved again.

import { test, type Page } from '@playwright/test';
import { expect, freshPlatformForEachTest, pageErrors, signIn, sim, simOrigin, SLOW_TEST_MS } from './session';

interface StoredField {
  n: string;
  t?: string;
  l?: string;
  top?: number;
  left?: number;
  width?: number;
  height?: number;
  o?: Array<{ n: string; v: number }>;
}

test.beforeEach(({}, info) => {
  test.skip(info.project.name !== 'live', 'the designer behaves the same in both modes; one is enough');
  // Signing in, loading the page and a reload: slow on a busy machine.
  test.setTimeout(SLOW_TEST_MS);
});
freshPlatformForEachTest();

async function openDesigner(page: Page): Promise<void> {
  await page.goto('/#/crm?tab=fields');
  await expect(page.getByTestId('contacts-edit-fields')).toBeVisible();
  await expect(page.getByTestId('field-f')).toBeVisible();
}

/** The box a field is drawn at, from its style. */
async function drawnBox(page: Page, key: string) {
  return page.getByTestId('field-' + key).evaluate((el: HTMLElement) => ({
    left: parseFloat(el.style.left),
    top: parseFloat(el.style.top),
    width: parseFloat(el.style.width),
    height: parseFloat(el.style.height),
  }));
}

async function storedField(request: Parameters<typeof sim>[0], key: string): Promise<StoredField | undefined> {
  const res = await request.get(simOrigin + '/__sim/fields');
  const { schema } = (await res.json()) as { schema: { input: StoredField[] } };
  return schema.input.find((f) => f.n === key);
}

/** Presses the mouse on an element's centre (plus an offset) and drags it by (dx, dy). */
async function drag(page: Page, handle: ReturnType<Page['getByTestId']>, dx: number, dy: number): Promise<void> {
  await handle.scrollIntoViewIfNeeded();
  const b = await handle.boundingBox();
  if (!b) throw new Error('the handle is not drawn');
  const x = b.x + b.width / 2;
  const y = b.y + b.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx, y + dy, { steps: 6 });
  await page.mouse.up();
}

test('a new drop-down dragged and resized lands on multiples of 10 and is there after reload', async ({ page, request }) => {
  const errors = pageErrors(page);
  await signIn(page);
  await openDesigner(page);

  // The CRM page's own "Create Field" opens the designer's creation tools.
  await page.getByTestId('crm-create-newField').click();
  await page.getByTestId('designer-new-s').click();
  const dialog = page.getByTestId('field-settings-dialog');
  await expect(dialog.getByText('Create Field')).toBeVisible();
  await dialog.getByRole('textbox', { name: 'Name', exact: true }).fill('Preferred Store');
  await dialog.getByTestId('field-settings-ok').click();
  await expect(dialog).toBeHidden();

  // The seeded form has six custom fields, so the new one is y7, under every other field.
  const field = page.getByTestId('field-y7');
  await expect(field).toContainText('Preferred Store');
  const created = await drawnBox(page, 'y7');
  expect(created.width).toBe(410);

  await drag(page, field.getByTestId('field-drag-bar'), 233, 47);
  await expect.poll(() => drawnBox(page, 'y7')).toEqual({ left: 230, top: created.top + 50, width: 410, height: 40 });
  await drag(page, field.getByTestId('field-resize-br'), 57, 33);
  const placed = { left: 230, top: created.top + 50, width: 470, height: 70 };
  await expect.poll(() => drawnBox(page, 'y7')).toEqual(placed);
  for (const v of Object.values(placed)) expect(v % 10).toBe(0);

  await page.getByTestId('designer-save').click();
  await expect(page.getByText('Changes saved successfully')).toBeVisible();
  expect(await storedField(request, 'y7')).toMatchObject({ t: 's', l: 'Preferred Store', ...placed, o: [{ n: 'Option 1', v: 1 }, { n: 'Option 2', v: 2 }] });

  await page.reload();
  await openDesigner(page);
  await expect(page.getByTestId('field-y7')).toContainText('Preferred Store');
  expect(await drawnBox(page, 'y7')).toEqual(placed);
  expect(errors).toEqual([]);
});

test('a refused schema save keeps the changes', async ({ page, request }) => {
  await signIn(page);
  await openDesigner(page);
  await page.getByTestId('designer-manage').click();

  // Moved with the keyboard: three steps right.
  const company = page.getByTestId('field-cp');
  await company.focus();
  for (let i = 0; i < 3; i++) await company.press('ArrowRight');
  await expect.poll(() => drawnBox(page, 'cp')).toMatchObject({ left: 30, top: 120 });

  await sim(request, '/__sim/refuse-schema-save');
  await page.getByTestId('designer-save').click();
  await expect(page.getByText('Changes could not be saved: The contact form could not be saved')).toBeVisible();
  await expect(page.getByText('Changes saved successfully')).toHaveCount(0);
  expect(await drawnBox(page, 'cp')).toMatchObject({ left: 30, top: 120 });
  await expect(page.getByTestId('designer-unsaved')).toBeVisible();
  expect(await storedField(request, 'cp')).toMatchObject({ left: 0 });

  // Nothing was lost: the next save takes the same changes.
  await page.getByTestId('designer-save').click();
  await expect(page.getByText('Changes saved successfully')).toBeVisible();
  await expect(page.getByTestId('designer-unsaved')).toBeHidden();
  expect(await storedField(request, 'cp')).toMatchObject({ left: 30, top: 120 });
});
