// The customer's language and the e-mail copilot against the simulator's
// assistant: a Spanish message raises the language banner, texts and drafts
// are translated (also with the assistant down), an e-mail conversation is
// triaged and gets a drafted reply, and markup in answers runs nothing. One
// signed-in page walks through the stories in order.

import { test, type APIRequestContext, type Page } from '@playwright/test';
import { expect, pageErrors, sim, simOrigin, SLOW_TEST_MS } from './session';
import { box, inbound, openConversation } from './composeSteps';

test.describe.configure({ mode: 'serial' });

let page: Page;
let errors: string[];

test.beforeAll(async ({ browser, request }, info) => {
  if (info.project.name !== 'live') return;
  await sim(request, '/__sim/up');
  await sim(request, '/__sim/reset');
  page = await browser.newPage();
  errors = pageErrors(page);
  await page.addInitScript(() => ((window as unknown as { __xss: number }).__xss = 0));
});

test.beforeEach(({}, info) => {
  test.skip(info.project.name !== 'live', 'CI time is limited: the language flows run in the live project');
  test.setTimeout(SLOW_TEST_MS);
});

test.afterAll(async ({ request }) => {
  await page?.close();
  await sim(request, '/__sim/assistant', { fail: null });
});

async function assistantActions(request: APIRequestContext): Promise<string[]> {
  const { calls } = (await (await request.get(`${simOrigin}/__sim/assistant`)).json()) as { calls: Array<{ action: string }> };
  return calls.map((c) => c.action);
}

const banner = () => page.getByTestId('language-banner');
// The customer's message of a conversation opened just now (its only message with a translation control).
const translatable = () => page.getByTestId('thread-message').filter({ has: page.getByTestId('message-translate') });
const notice = (text: string) => page.locator('.q-notification').filter({ hasText: text });

async function open(id: string, first: boolean): Promise<void> {
  if (first) await openConversation(page, id);
  else await page.getByTestId(`conversation-row-${id}`).click();
  await expect(page.getByTestId(`conversation-row-${id}`)).toHaveClass(/conv-row--selected/);
}

test('a Spanish message raises the banner; the text, the message and the draft are translated', async ({ request }) => {
  const id = await inbound(request, { channel: 'tw', handle: '+14155550191', text: 'hola gracias', name: 'Lucia Vega' });
  await open(id, true);
  await expect(banner()).toBeVisible();
  await expect(page.getByTestId('language-banner-name')).toHaveText('Spanish');
  await expect(page.getByTestId('language-banner-text')).toHaveText('"hola gracias"');
  await expect.poll(() => assistantActions(request)).toContain('chat_detect_language');

  await page.getByTestId('language-translate-inbound').click();
  await expect(page.getByTestId('language-banner-text')).toHaveText('"Hello thank you"');

  // The message itself, in the thread.
  const message = translatable();
  await expect(message).toHaveCount(1);
  await message.getByTestId('message-translate').click();
  await expect(message.getByTestId('message-text')).toHaveText('Hello thank you');
  await expect(message.getByTestId('message-translate')).toContainText('Show Original');
  await expect(message.getByTestId('message-translate')).toContainText('(Translated)');
  await message.getByTestId('message-translate').click();
  await expect(message.getByTestId('message-text')).toHaveText('hola gracias');

  // A voice note's Spanish transcript is translated once, under the transcript.
  const voice = (await sim(request, '/__sim/inbound', { conversation: id, media: '/clientfiles/media/voice-note.wav' })) as { message: { id: string } };
  await sim(request, '/__sim/transcript', { conversation: id, message: voice.message.id, tr: 'hola, necesito ayuda', tr_lang: 'es' });
  const note = page.locator(`[data-testid="thread-message"][data-message-id="${voice.message.id}"]`);
  await expect(note.getByTestId('transcript')).toContainText('(Spanish)');
  await expect(note.getByTestId('transcript-translation')).toHaveText('Hello, I need help');

  // The draft, from English into Spanish; no draft, no offer.
  await expect(page.getByTestId('language-translate-draft')).toHaveCount(0);
  await box(page).fill('Thank you');
  await page.getByTestId('language-translate-draft').click();
  await expect(box(page)).toHaveValue('Gracias');
  await expect(notice('Draft translated to Spanish!')).toBeVisible();
  await box(page).fill('');

  // Closed, it stays closed for this conversation.
  await page.getByTestId('language-banner-close').click();
  await expect(banner()).toHaveCount(0);
});

test('with the assistant down, "hola" is still Spanish and translates to "Hello"', async ({ request }) => {
  await sim(request, '/__sim/assistant', { fail: '500', times: 50 });
  const id = await inbound(request, { channel: 'tw', handle: '+14155550192', text: 'hola' });
  await open(id, false);
  await expect(page.getByTestId('language-banner-text')).toHaveText('"hola"');
  await page.getByTestId('language-translate-inbound').click();
  await expect(page.getByTestId('language-banner-text')).toHaveText('"Hello"');
  // The message's own translation needs the assistant: it says so.
  const message = translatable();
  await expect(message).toHaveCount(1);
  await message.getByTestId('message-translate').click();
  await expect(notice('Translation failed')).toBeVisible();
  await expect(message.getByTestId('message-text')).toHaveText('hola');
  await sim(request, '/__sim/assistant', { fail: null });
});

test('an English conversation shows no banner', async ({ request }) => {
  const id = await inbound(request, { channel: 'tw', handle: '+14155550193', text: 'Can I book a cleaning for Friday at the clinic?' });
  await open(id, false);
  await expect(page.getByTestId('thread-message').filter({ hasText: 'Can I book a cleaning' })).toBeVisible();
  await expect.poll(async () => (await assistantActions(request)).filter((a) => a === 'chat_detect_language').length).toBeGreaterThanOrEqual(3);
  await expect(banner()).toHaveCount(0);
  await expect(translatable()).toHaveCount(0);
  // The platform's language frame for the conversation decides the banner.
  await sim(request, '/__sim/push', { frame: { type: 'chat_lang', c: id, lang: 'fr' } });
  await expect(page.getByTestId('language-banner-name')).toHaveText('French');
  await expect(page.getByTestId('language-banner-text')).toHaveText('"Can I book a cleaning for Friday at the clinic?"');
  // The message is now offered for translation too.
  await expect(translatable()).toHaveCount(1);
  await page.getByTestId('language-banner-close').click();
  // An SMS conversation has no e-mail copilot.
  await expect(page.getByTestId('email-copilot')).toHaveCount(0);
});

test('an e-mail conversation is triaged, summarised and gets a drafted reply', async ({ request }) => {
  const id = await inbound(request, { channel: 'gm', handle: 'ana.ruiz@example.test', name: 'Ana Ruiz', text: 'URGENT: the invoice charge is wrong, please refund it.' });
  await open(id, false);
  const copilot = page.getByTestId('email-copilot');
  await expect(copilot).toContainText('Email Copilot:');
  await expect(page.getByTestId('email-triage')).toHaveText('Billing (High)');
  await expect(page.getByTestId('email-phishing')).toHaveCount(0);

  await page.getByTestId('email-tldr').click();
  await expect(page.getByTestId('email-tldr-dialog')).toContainText('Email Thread Summary (TL;DR)');
  await expect(page.getByTestId('email-tldr-text')).toContainText('the invoice charge is wrong');
  await page.getByTestId('email-tldr-dialog').getByRole('button', { name: 'Close' }).click();

  await page.getByTestId('email-draft-reply').click();
  await expect(box(page)).toHaveValue(/^Dear Ana,\n\nThank you for your email regarding "URGENT: the invoice charge is wrong/);
  await expect(notice('Email reply drafted into composer!')).toBeVisible();
  await box(page).fill('');

  // A phishing e-mail is marked.
  const risky = await inbound(request, { channel: 'gm', handle: 'billing@evil.example', text: 'Click here to verify your account password today' });
  await open(risky, false);
  await expect(page.getByTestId('email-phishing')).toHaveText('⚠️ Phishing Risk Detected');
});

test('markup in a customer text and in the answers runs nothing', async ({ request }) => {
  const payload = 'hola <img src=x onerror="window.__xss=1"> gracias';
  const id = await inbound(request, { channel: 'gm', handle: 'mallory@example.test', text: payload });
  await open(id, false);
  await expect(page.getByTestId('language-banner-text')).toHaveText(`"${payload}"`);
  await page.getByTestId('language-translate-inbound').click();
  await expect(page.getByTestId('language-banner-text')).toContainText('<img src=x onerror="window.__xss=1">');
  const message = translatable();
  await expect(message).toHaveCount(1);
  await message.getByTestId('message-translate').click();
  await expect(message.getByTestId('message-translate')).toContainText('Show Original');
  await page.getByTestId('email-tldr').click();
  await expect(page.getByTestId('email-tldr-text')).toContainText('onerror');
  await page.getByTestId('email-tldr-dialog').getByRole('button', { name: 'Close' }).click();
  expect(await page.evaluate(() => (window as unknown as { __xss: number }).__xss)).toBe(0);
  expect(errors).toEqual([]);
});
