// Shared steps of the composer's end-to-end tests: the simulator's control
// calls and the page's composer.

import { expect, type APIRequestContext, type Page } from '@playwright/test';
import { ADMIN, fillSignIn, sim, simOrigin } from './session';

export interface SimReply {
  id: string;
  tempId: string;
  conversation: string;
  b: string;
  via: string;
}

export async function simGet<T>(request: APIRequestContext, path: string): Promise<T> {
  const res = await request.get(simOrigin + path);
  expect(res.ok(), `${path} answered ${res.status()}`).toBe(true);
  return (await res.json()) as T;
}

/** The agents' replies the platform stored, in order (all conversations, or one). */
export async function storedReplies(request: APIRequestContext, conversation = ''): Promise<SimReply[]> {
  const q = conversation ? `?conversation=${conversation}` : '';
  return (await simGet<{ replies: SimReply[] }>(request, `/__sim/replies${q}`)).replies;
}

/** A customer message on a new or existing conversation; resolves to the conversation id. */
export async function inbound(request: APIRequestContext, body: Record<string, unknown>): Promise<string> {
  const answer = (await sim(request, '/__sim/inbound', body)) as { conversation: { id: string } };
  return answer.conversation.id;
}

/** Open conversations of a channel code the administrator sees, newest first. */
export async function conversationsOf(request: APIRequestContext, code: string): Promise<Array<{ id: string; tc: string; n: string }>> {
  const { token } = (await sim(request, '/__sim/login', { email: ADMIN.email })) as { token: string };
  const res = await request.get(`${simOrigin}/proc2/chat?a=listchat&lf=50&l=100&p=1&ds=1`, { headers: { 'x-session-token': token } });
  return ((await res.json()).result as Array<{ id: string; c: string; tc: string; n: string }>).filter((r) => r.c === code);
}

export const box = (page: Page) => page.getByTestId('composer-input');

/** Signs in as the administrator and waits for the chat page. */
export async function signIn(page: Page): Promise<void> {
  await page.goto('/#/signin');
  await fillSignIn(page, ADMIN);
  await expect(page.getByTestId('page-chat')).toBeVisible({ timeout: 30_000 });
}

/** Signs in and opens a conversation through the address bar. */
export async function openConversation(page: Page, id: string, signedIn = false): Promise<void> {
  if (!signedIn) await signIn(page);
  await page.goto(`/#/chat?id=${id}`);
  await expect(page.getByTestId(`conversation-row-${id}`)).toHaveClass(/conv-row--selected/, { timeout: 20_000 });
  await expect(box(page)).toBeEnabled();
}

/** Waits (checking every frame) until the composer's box is empty. */
export const boxEmptied = (page: Page, timeout = 20_000) =>
  page.waitForFunction(() => (document.getElementById('TypeMsg') as HTMLTextAreaElement | null)?.value === '', undefined, { timeout });

/** Types a reply and sends it with Enter; resolves once the box has emptied (the reply is kept on the device). */
export async function sendReply(page: Page, text: string): Promise<void> {
  await box(page).fill(text);
  await box(page).press('Enter');
  await boxEmptied(page);
}

export const bubbleWith = (page: Page, text: string) => page.getByTestId('thread-message').filter({ has: page.getByTestId('message-bubble').getByText(text, { exact: true }) });

/** The thread message shown under an id. */
export const messageById = (page: Page, id: string) => page.locator(`[data-testid="thread-message"][data-message-id="${id}"]`);

/** Counts the sounds the page starts (every media element's play). */
export async function countSounds(page: Page): Promise<void> {
  await page.addInitScript(() => {
    const w = window as unknown as { __sounds: string[] };
    w.__sounds = [];
    const play = HTMLMediaElement.prototype.play;
    HTMLMediaElement.prototype.play = function (this: HTMLMediaElement) {
      w.__sounds.push(this.currentSrc || this.src);
      return play.call(this).catch(() => undefined);
    };
  });
}

export const soundsPlayed = (page: Page) => page.evaluate(() => (window as unknown as { __sounds: string[] }).__sounds.length);
