// WhatsApp Business against the simulator: a manual connection, the
// username search with assignment and a refused removal, and Embedded Signup
// with a stand-in for Meta's SDK and pop-up served in place of Meta's own.

import { test, type Page } from '@playwright/test';
import { expect, freshPlatformForEachTest, signIn, SLOW_TEST_MS } from './session';

freshPlatformForEachTest();

test.beforeEach(({ page: _page }, info) => {
  test.skip(info.project.name !== 'live', 'the WhatsApp set-up behaves the same from the bundle');
  test.setTimeout(SLOW_TEST_MS);
});

const TOKEN = 'EAAGmanualSecret7781';

async function openChannels(page: Page): Promise<void> {
  await signIn(page);
  await page.goto('/#/channels');
  await expect(page.getByTestId('page-channels').getByText('Main SMS line')).toBeVisible();
}

async function rowTool(page: Page, name: string, tool: string) {
  const row = page.getByRole('row').filter({ hasText: name });
  await row.hover();
  await row.getByRole('button', { name: tool }).click();
}

test('manual connection: a refused token says why, then the number is connected with its defaults', async ({ page }) => {
  const lines: string[] = [];
  page.on('console', (m) => lines.push(m.text()));
  await openChannels(page);
  await page.getByRole('button', { name: 'Create Channel' }).click();
  await page.getByTestId('catalogue-tile-whatsapp').click();
  const dialog = page.getByTestId('whatsapp-setup');
  // The SMS number without WhatsApp is taken, and the manual part starts closed.
  await expect(dialog.getByTestId('wa-connect')).toHaveCount(0);
  await dialog.getByText('Connect Custom External Number (Manual Setup)').click();
  await expect(page.getByTestId('wa-phone')).toHaveValue('14155550100');
  await page.getByTestId('wa-phone-number-id').fill('109876543211111');
  await page.getByTestId('wa-waba-id').fill('209876543211111');
  await page.getByTestId('wa-token').fill('invalid-token');
  await dialog.getByTestId('wa-connect').click();
  const refusal = page.getByRole('dialog').filter({ hasText: 'WhatsApp Error' });
  await expect(refusal).toContainText('Error connecting WhatsApp Channel: (#190) Invalid OAuth access token');
  await refusal.getByRole('button', { name: 'OK' }).click();
  await page.getByTestId('wa-token').fill(TOKEN);
  await dialog.getByTestId('wa-connect').click();
  await expect(page.getByText('WhatsApp channel connected successfully!')).toBeVisible();
  await expect(page.getByTestId('page-channels').getByText('WhatsApp (0100)')).toBeVisible();
  expect(lines.filter((l) => l.includes(TOKEN))).toEqual([]);
});

test('username: a refused removal keeps it, a search finds a free name and assigns it', async ({ page }) => {
  await openChannels(page);
  // The seeded WhatsApp number's username: Meta refuses to release it.
  await rowTool(page, 'WhatsApp Sales', 'Edit');
  const editor = page.getByTestId('channel-editor');
  await expect(editor.getByTestId('wa-editor-username-value')).toHaveText('@harbourpine');
  await editor.getByRole('button', { name: 'Remove Username' }).click();
  await page.getByRole('dialog').filter({ hasText: 'Remove WhatsApp Username' }).getByRole('button', { name: 'Remove' }).click();
  await expect(page.getByText('Meta rejected username: Meta Rate Limit: this username was changed recently and cannot be removed for 14 days.')).toBeVisible();
  await expect(editor.getByTestId('wa-editor-username-value')).toHaveText('@harbourpine');

  await editor.getByTestId('wa-editor-username-open').click();
  const un = page.getByTestId('wa-username-dialog');
  await expect(un.getByTestId('wa-current-handle')).toHaveText('@harbourpine');
  await expect(un.getByTestId('wa-suggestion-harbourpine_hq')).toBeVisible();
  const search = un.getByTestId('wa-username-search');
  const status = un.getByTestId('wa-username-status');
  await search.fill('@Shop');
  await expect(status).toHaveAttribute('data-status', 'taken');
  await expect(status).toContainText('@shop is already taken on WhatsApp.');
  await search.fill('.shop');
  await expect(status).toContainText('Cannot start or end with a period.');
  await un.getByTestId('wa-suggestion-harbourandpine').click();
  await expect(status).toHaveAttribute('data-status', 'fb_page_linked');
  await expect(status).toContainText('Facebook Page Link Required');
  await search.fill('Harbour.Goods');
  await expect(status).toHaveAttribute('data-status', 'available');
  await page.screenshot({ path: test.info().outputPath('username-dialog.png') });
  await un.getByTestId('wa-username-assign').click();
  await expect(page.getByText('WhatsApp username assigned: @harbour.goods')).toBeVisible();
  await expect(un).toBeHidden();
  await expect(editor.getByTestId('wa-editor-username-value')).toHaveText('@harbour.goods');
});

// Meta's SDK as the page would get it, reduced to what the set-up uses:
// `login` opens Meta's pop-up and, once it has closed, answers with a code.
const FAKE_SDK = `
window.FB = {
  init: function (o) { window.__fbInit = o; },
  login: function (cb, opts) {
    window.__fbLogin = opts;
    var w = window.open('https://www.facebook.com/v20.0/dialog/oauth?display=popup', 'fbSignup', 'width=600,height=700');
    var t = setInterval(function () { if (!w || w.closed) { clearInterval(t); cb({ status: 'connected', authResponse: { code: 'sim-code-42' } }); } }, 50);
  }
};
setTimeout(function () { window.fbAsyncInit && window.fbAsyncInit(); }, 0);
`;
const FAKE_POPUP = `<!doctype html><title>Meta</title><script>
window.opener.postMessage('not json', '*');
window.opener.postMessage(JSON.stringify({ type: 'WA_EMBEDDED_SIGNUP', event: 'FINISH', data: { phone_number_id: 'pn-42', waba_id: 'waba-42' } }), '*');
setTimeout(function () { window.close(); }, 50);
</script>`;

test("Embedded Signup: Meta's pop-up posts the ids, the SDK answers a code, and the finish call carries both", async ({ page, context }) => {
  await context.route('https://connect.facebook.net/**', (route) => route.fulfill({ contentType: 'text/javascript', body: FAKE_SDK }));
  await context.route('https://www.facebook.com/**', (route) => route.fulfill({ contentType: 'text/html', body: FAKE_POPUP }));
  await openChannels(page);
  await page.getByRole('button', { name: 'Create Channel' }).click();
  await page.getByTestId('catalogue-tile-whatsapp').click();
  const finish = page.waitForRequest((r) => r.url().includes('a=wa_embedded_finish'));
  await page.getByTestId('wa-embedded-start').click();
  const body = (await finish).postDataJSON() as Record<string, unknown>;
  expect(body).toMatchObject({ a: 'wa_embedded_finish', code: 'sim-code-42', phone_number_id: 'pn-42', waba_id: 'waba-42' });
  await expect(page.getByText('WhatsApp connected successfully for +1 (415) 555-0166! Verified Name: Harbour & Pine')).toBeVisible();
  await expect(page.getByTestId('whatsapp-setup')).toBeHidden();
  await expect(page.getByTestId('page-channels').getByText('WhatsApp (0166)')).toBeVisible();
  expect(await page.evaluate(() => document.querySelectorAll('script#facebook-jssdk').length)).toBe(1);
  expect(await page.evaluate(() => (window as unknown as { __fbLogin: unknown }).__fbLogin)).toMatchObject({ config_id: 'sim-wa-config-1', response_type: 'code' });
});
