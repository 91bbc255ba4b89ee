import { test, expect, type Page, type Request } from '@playwright/test';
import { openAccountMenu, signIn as signInAndWait } from './session';

// The live origin the client was built with: the simulator (see playwright.config.ts).
const simOrigin = `http://127.0.0.1:${process.env.QUILLMERE_SIM_PORT || 8787}`;

async function signIn(page: Page) {
  await page.goto('/#/signin');
  // The sign-in page itself stays in English whatever the language.
  await expect(page.getByText('Sign in to Quillmere')).toBeVisible();
  await page.getByRole('textbox', { name: 'Business Email' }).fill('admin@demo.quillmere.test');
  await page.getByRole('textbox', { name: 'Password' }).fill('demo-admin-1');
  await page.getByTestId('signin-submit').click();
  await expect(page).toHaveURL(/#\/chat/);
}

function record(page: Page): string[] {
  const urls: string[] = [];
  page.on('request', (r: Request) => urls.push(r.url()));
  return urls;
}

test.describe('a German browser', () => {
  test.use({ locale: 'de-DE' });

  test('sees the German dictionary\'s texts, fetched from the live platform', async ({ page }) => {
    const urls = record(page);
    await signIn(page);
    await openAccountMenu(page);
    await expect(page.getByTestId('sign-out')).toHaveText(/Abmelden/);
    expect(urls).toContain(`${simOrigin}/js/langs/de.json`);
    expect(urls.some((u) => u.startsWith(`${simOrigin}/js/translate/`) && u.endsWith('_de.json'))).toBe(true);
    expect(await page.evaluate(() => localStorage.getItem('lslang'))).toBe('de');
  });
});

test.describe('an English browser', () => {
  test.use({ locale: 'en-US' });

  test('fetches no dictionary and sends no bulk translation', async ({ page }) => {
    const urls = record(page);
    await signIn(page);
    await openAccountMenu(page);
    await expect(page.getByTestId('sign-out')).toHaveText(/Sign Out/);
    await page.waitForTimeout(500); // longer than the bulk translation's 200 ms wait
    expect(urls.filter((u) => /\/js\/translate\/[^/]*_en\.json|\/api\/translate/.test(u))).toEqual([]);
    // The start page's English key map is still loaded, from the live platform.
    expect(urls.some((u) => u.startsWith(`${simOrigin}/js/translate/`) && u.endsWith('_enMd5.json'))).toBe(true);
  });
});

test.describe('a web view under a POSIX locale', () => {
  // WebKitGTK started with LANG=C reports the language "c", which is no language tag.
  test.beforeEach(async ({ page }) => {
    await page.addInitScript(() => {
      Object.defineProperty(Navigator.prototype, 'language', { get: () => 'c', configurable: true });
      Object.defineProperty(Navigator.prototype, 'languages', { get: () => ['c'], configurable: true });
    });
  });

  test('is in English and asks for no dictionary of a language "c"', async ({ page }) => {
    const urls = record(page);
    await signInAndWait(page);
    await openAccountMenu(page);
    await expect(page.getByTestId('sign-out')).toHaveText(/Sign Out/);
    await expect.poll(() => urls.includes(`${simOrigin}/js/langs/en.json`)).toBe(true);
    expect(urls.filter((u) => /\/js\/langs\/c\.json|\/js\/translate\/[^/]*_c\.json/.test(u))).toEqual([]);
    const [lslang, lastBrowser] = await page.evaluate(() => [localStorage.getItem('lslang'), localStorage.getItem('last_browser_lang')]);
    expect(lastBrowser).toBe('en');
    expect([null, 'en']).toContain(lslang);
  });
});
