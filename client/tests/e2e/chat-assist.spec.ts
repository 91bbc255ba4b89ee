// Assisted replies against the simulator's assistant: smart-reply chips for
// the customer's newest message, and the assistant panel's streamed polishing.

import { test, type APIRequestContext } from '@playwright/test';
import { expect, freshPlatformForEachTest, pageErrors, sim, simOrigin, SLOW_TEST_MS } from './session';
import { box, inbound, openConversation } from './composeSteps';

freshPlatformForEachTest();
test.beforeEach(({}, info) => {
  test.skip(info.project.name !== 'live', 'CI time is limited: the assistant flows run in the live project');
  test.setTimeout(SLOW_TEST_MS);
});

async function assistantCalls(request: APIRequestContext): Promise<Array<{ path: string; action: string }>> {
  return ((await (await request.get(`${simOrigin}/__sim/assistant`)).json()) as { calls: Array<{ path: string; action: string }> }).calls;
}

test('an inbound SMS gets two chips; a chip fills the composer', async ({ page, request }) => {
  const errors = pageErrors(page);
  const id = await inbound(request, { channel: 'tw', handle: '+14155550177', text: 'Hi, when are you open on Saturday?' });
  await openConversation(page, id);
  const chips = page.getByTestId('smart-reply-chip');
  await expect(chips).toHaveCount(2);
  // The simulator's answer, not the keyword fallback.
  await expect(chips.first()).toContainText('Thanks for your message about');
  expect((await assistantCalls(request)).filter((c) => c.action === 'suggest_reply_options')).toHaveLength(1);
  const text = (await chips.nth(1).locator('.ellipsis').textContent())!.trim();
  await chips.nth(1).click();
  await expect(box(page)).toHaveValue(text);
  await expect(box(page)).toBeFocused();
  expect(errors).toEqual([]);
});

test('with the assistant failing, the chips fall back to keyword suggestions', async ({ page, request }) => {
  const id = await inbound(request, { channel: 'tw', handle: '+14155550178', text: 'How much does a cleaning cost?' });
  await sim(request, '/__sim/assistant', { fail: '500', times: 5 });
  await openConversation(page, id);
  await expect(page.getByTestId('smart-reply-chip').first()).toContainText('our rates depend on the exact project scope');
});

test('polishing streams into reply cards, a card replaces the draft, and "Stop" halts a slow answer', async ({ page, request }) => {
  const errors = pageErrors(page);
  const id = await inbound(request, { channel: 'tw', handle: '+14155550179', text: 'Can I come in tomorrow?' });
  await openConversation(page, id);
  await box(page).fill('yes  we can see you tomorow at 10');
  await page.getByTestId('composer-more').click();
  await page.getByTestId('menu-polish').click();
  const cards = page.getByTestId('ai-reply-card');
  await expect(cards).toHaveCount(2);
  await expect(cards.first().getByTestId('ai-reply-text')).toHaveText('Yes we can see you tomorow at 10.');
  await expect(page.getByTestId('ai-exchange').first()).toContainText('Polish message:yes  we can see you tomorow at 10');
  await cards.first().getByTestId('ai-reply-insert').click();
  await expect(box(page)).toHaveValue('Yes we can see you tomorow at 10.');

  // A slow answer: stopped after its first words, the stream is closed and the partial text stays.
  await sim(request, '/__sim/assistant', { chunkDelayMs: 400 });
  await page.getByTestId('ai-quick-summarize').click();
  const answer = page.getByTestId('ai-answer').nth(1);
  await expect(answer).toContainText('Summary');
  await page.getByTestId('ai-stop').click();
  await expect(page.getByTestId('ai-stop')).toHaveCount(0);
  await expect.poll(async () => ((await (await request.get(`${simOrigin}/__sim/assistant`)).json()) as { aborted: number }).aborted).toBe(1);
  await expect(answer).not.toContainText('Contact:');
  expect(errors).toEqual([]);
});

test('an answer with markup runs nothing', async ({ page, request }) => {
  const id = await inbound(request, { channel: 'tw', handle: '+14155550180', text: 'hello' });
  await openConversation(page, id);
  await page.getByTestId('side-tab-ai').click();
  await page.evaluate(() => ((window as unknown as { __xss: number }).__xss = 0));
  await page.getByTestId('ai-question').fill('<img src=x onerror="window.__xss=1"> <reply><img src=y onerror="window.__xss=2"></reply>');
  await page.getByTestId('ai-question').press('Enter');
  await expect(page.getByTestId('ai-reply-card')).toHaveCount(1);
  await expect(page.getByTestId('ai-reply-text')).toHaveText('<img src=y onerror="window.__xss=2">');
  expect(await page.evaluate(() => (window as unknown as { __xss: number }).__xss)).toBe(0);
});

test('a drafting tool rewrites the draft in the composer', async ({ page, request }) => {
  const id = await inbound(request, { channel: 'tw', handle: '+14155550181', text: 'Is it too expensive?' });
  await openConversation(page, id);
  await box(page).fill('i  understand your concern');
  await page.getByTestId('composer-more').click();
  await page.getByTestId('menu-ai-assistant').click();
  await page.getByTestId('draft-tool-empathetic').click();
  await expect(box(page)).toHaveValue('I completely understand. I understand your concern.');
  await expect(page.locator('.q-notification').filter({ hasText: 'Draft optimized (Empathetic)!' })).toBeVisible();
});
