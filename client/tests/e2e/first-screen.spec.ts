import { test, expect } from '@playwright/test';

test('the client mounts on q-app with the title Quillmere', async ({ page }) => {
  await page.goto('/');
  await expect(page).toHaveTitle('Quillmere');
  await expect(page.locator('#q-app')).not.toBeEmpty();
});
