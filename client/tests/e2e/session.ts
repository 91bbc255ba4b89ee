// Shared steps of the sign-in and session flows.

import { expect as baseExpect, test, type APIRequestContext, type Page } from '@playwright/test';

// Loading a signed-in page fetches and starts its code; on a busy two-core
// machine that alone can take longer than the default ten seconds.
export const expect = baseExpect.configure({ timeout: 30_000 });
export const SLOW_TEST_MS = 120_000;

export const simOrigin = `http://127.0.0.1:${process.env.QUILLMERE_SIM_PORT || 8787}`;

export const ADMIN = { email: 'admin@demo.quillmere.test', password: 'demo-admin-1' };
export const MANAGER = { email: 'manager@demo.quillmere.test', password: 'demo-manager-1' };

/** A control call to the simulator. */
export async function sim(request: APIRequestContext, path: string, body?: unknown): Promise<unknown> {
  const res = body === undefined ? await request.post(simOrigin + path) : await request.post(simOrigin + path, { data: body });
  expect(res.ok(), `${path} answered ${res.status()}`).toBe(true);
  return res.json();
}

/** Each test of the file starts on a fresh platform that is up, and leaves it up for the next. */
export function freshPlatformForEachTest(): void {
  test.beforeEach(async ({ request }) => {
    await sim(request, '/__sim/up');
    await sim(request, '/__sim/reset');
  });
  test.afterEach(async ({ request }) => {
    await sim(request, '/__sim/up');
  });
}

/** The organisation's channels as the platform holds them (read with an administrator's session). */
export async function platformChannels<T = Record<string, unknown>>(request: APIRequestContext): Promise<T[]> {
  const { token } = (await sim(request, '/__sim/login', { email: ADMIN.email })) as { token: string };
  const res = await request.get(simOrigin + '/proc2/chan?a=r', { headers: { 'x-session-token': token } });
  return ((await res.json()) as { c: T[] }).c;
}

/**
 * One signed-in page shared by the tests of a serial group, in the live project
 * only: signed in on a fresh platform and opened at `route` until `ready`
 * passes. Its uncaught errors are checked when the group ends.
 */
export function sharedSignedInPage(route: string, ready: (page: Page) => Promise<void>, skipReason: string): { readonly page: Page } {
  let page: Page | undefined;
  let errors: string[] = [];
  test.beforeAll(async ({ browser, request }, info) => {
    test.skip(info.project.name !== 'live', skipReason);
    // Signing in on a loaded machine can take most of a minute.
    info.setTimeout(SLOW_TEST_MS);
    await sim(request, '/__sim/up');
    await sim(request, '/__sim/reset');
    page = await browser.newPage();
    errors = pageErrors(page);
    await signIn(page);
    await page.goto(route);
    await ready(page);
  });
  test.afterAll(async () => {
    if (!page) return;
    expect(errors).toEqual([]);
    await page.close();
  });
  return {
    get page() {
      return page!;
    },
  };
}

export async function fillSignIn(page: Page, user: { email: string; password: string }): Promise<void> {
  await expect(page.getByText('Sign in to Quillmere')).toBeVisible();
  await page.getByTestId('signin-email').locator('input').fill(user.email);
  await page.getByTestId('signin-password').locator('input').fill(user.password);
  await page.getByTestId('signin-submit').click();
}

export async function signIn(page: Page, user = ADMIN): Promise<void> {
  await page.goto('/#/signin');
  await fillSignIn(page, user);
  await expect(page).toHaveURL(/#\/chat$/);
}

/** Collects uncaught page errors; a test ends by expecting the list to be empty. */
export function pageErrors(page: Page): string[] {
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  return errors;
}

/**
 * Reads stored keys. A sign-out leaves by a full navigation that the app may follow with one more
 * (path to hash route), so a read that lands between the two is tried again once the page settled.
 */
export async function storedKeys(page: Page, keys: string[]): Promise<(string | null)[]> {
  for (let attempt = 0; ; attempt++) {
    try {
      return await page.evaluate((ks) => ks.map((k) => localStorage.getItem(k)), keys);
    } catch (e) {
      if (attempt >= 4 || !/context was destroyed|navigat/i.test(String(e))) throw e;
      await page.waitForLoadState('load');
    }
  }
}

/** Opens the account menu at the foot of the navigation rail. */
export async function openAccountMenu(page: Page): Promise<void> {
  await page.getByTestId('account-entry').click();
  await expect(page.getByTestId('account-menu')).toBeVisible();
}

/** Signs out through the account menu. */
export async function signOutFromMenu(page: Page): Promise<void> {
  await openAccountMenu(page);
  await page.getByTestId('sign-out').click();
}

/** Gives page.evaluate a way to reach the page's stores: `window.__crmTestStore(id)`. */
export async function exposeStoresForTest(page: Page): Promise<void> {
  await page.addInitScript(() => {
    (window as unknown as { __crmTestStore: (id: string) => unknown }).__crmTestStore = (id: string) => {
      const host = document.querySelector('#q-app') as unknown as { __vue_app__: { config: { globalProperties: { $pinia: { _s: Map<string, unknown> } } } } };
      return host.__vue_app__.config.globalProperties.$pinia._s.get(id);
    };
  });
}

/** One field of a store of the page (after `exposeStoresForTest`). */
export const storeField = <T>(page: Page, store: string, field: string) =>
  page.evaluate(([s, f]) => ((window as unknown as { __crmTestStore: (id: string) => Record<string, unknown> }).__crmTestStore(s)[f]), [store, field]) as Promise<T>;
