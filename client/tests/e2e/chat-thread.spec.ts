// The conversation thread against the platform simulator: the demo threads
// with their runs, media, rich content and payment card; live delivery states,
// streamed replies and transcripts; long messages with the full view; the
// sanitising of hostile text; the reader's place when older messages arrive;
// and typing and colleague indicators.

import { test, expect as baseExpect, type APIRequestContext, type Page } from '@playwright/test';
import { freshPlatformForEachTest } from './session';

const expect = baseExpect.configure({ timeout: 20_000 });

const simOrigin = `http://127.0.0.1:${process.env.QUILLMERE_SIM_PORT || 8787}`;
const ADMIN = { email: 'admin@demo.quillmere.test', password: 'demo-admin-1' };

interface Row {
  id: string;
  c: string;
  n: string;
}

async function sim(request: APIRequestContext, path: string, body?: unknown) {
  const res = await request.post(simOrigin + path, body === undefined ? {} : { data: body });
  expect(res.ok(), `${path} answered ${res.status()}`).toBe(true);
  return res.json();
}

async function rows(request: APIRequestContext): Promise<Row[]> {
  const { token } = await sim(request, '/__sim/login', { email: ADMIN.email });
  const res = await request.get(`${simOrigin}/proc2/chat?a=listchat&lf=100&l=100&p=1&ds=0`, { headers: { 'x-session-token': token } });
  return (await res.json()).result;
}

async function orgId(request: APIRequestContext): Promise<string> {
  const { token } = await sim(request, '/__sim/login', { email: ADMIN.email });
  const res = await request.get(`${simOrigin}/proc2/getvars`, { headers: { 'x-session-token': token } });
  return (await res.json()).UOS;
}

type Stored = Record<string, unknown>;

/** The agents' replies the platform stored for a conversation, in order. */
async function replies(request: APIRequestContext, conversation: string): Promise<Stored[]> {
  const res = await request.get(`${simOrigin}/__sim/replies?conversation=${conversation}`);
  return (await res.json()).replies;
}

/** A demo conversation of a channel, the one holding a message that matches (else the first). */
async function conversationOf(request: APIRequestContext, channel: string, holds: (m: Stored) => boolean = () => false): Promise<Row> {
  const found = (await rows(request)).filter((r) => r.c === channel);
  expect(found.length, `a demo ${channel} conversation`).toBeGreaterThan(0);
  for (const r of found) {
    const { messages } = await (await request.get(`${simOrigin}/__sim/conversation?id=${r.id}`)).json();
    if ((messages as Stored[]).some(holds)) return r;
  }
  return found[0];
}

/** Signs in as the administrator with a session made by the simulator (the sign-in form has its own tests). */
async function signIn(page: Page, request: APIRequestContext) {
  const { token } = await sim(request, '/__sim/login', { email: ADMIN.email });
  await page.addInitScript((t) => {
    if (!localStorage.getItem('s_token')) localStorage.setItem('s_token', t);
  }, token);
  // Served by the platform itself, the client's session is its cookie.
  await page.context().addCookies([{ name: 's2', value: token, url: simOrigin }]);
}

async function open(page: Page, id: string) {
  await page.goto(`/#/chat?id=${id}`);
  // The list loads first and then selects the conversation; on a busy machine that takes a while.
  await expect(page.locator(`[data-testid="conversation-thread"][data-chat-id="${id}"]`)).toBeVisible({ timeout: 60_000 });
  await expect(page.getByTestId('thread-message').first()).toBeVisible();
}

const thread = (page: Page) => page.getByTestId('conversation-thread');
const message = (page: Page, id: string) => thread(page).locator(`[data-message-id="${id}"]`);

/** Calls the page's thread store (what the attachment and composer parts do through their own code). */
function threadStore<T>(page: Page, fn: string, ...args: unknown[]): Promise<T> {
  return page.evaluate(
    ([name, rest]) => {
      const app = (document.querySelector('#q-app') as unknown as { __vue_app__: { config: { globalProperties: { $pinia: { _s: Map<string, Record<string, (...a: unknown[]) => unknown>> } } } } }).__vue_app__;
      return app.config.globalProperties.$pinia._s.get('thread')![name as string](...(rest as unknown[])) as T;
    },
    [fn, args] as const,
  );
}

// The machine these run on may be busy: every step gets room.
test.describe.configure({ timeout: 240_000 });

freshPlatformForEachTest();
test.beforeEach(({}, info) => {
  test.skip(info.project.name !== 'live', 'the thread draws the same in both modes; CI time is limited');
});

test('a demo thread: runs by sender with dividers, placement, voice note with transcript, document, picture, ticks', async ({ page, request }, info) => {
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  const sms = await conversationOf(request, 'tw', (m) => m.meta_type === 'audio_note');
  const org = await orgId(request);
  // A customer message that carries the organisation as its sender.
  const { message: orgSent } = await sim(request, '/__sim/thread-message', { conversation: sms.id, message: { b: 'Sent with our own id as sender', s: org } });
  await signIn(page, request);
  await open(page, sms.id);

  await expect(message(page, orgSent.id)).toHaveClass(/tm--in/);
  await expect(thread(page).getByTestId('date-divider').last()).toHaveText('Today');
  await expect(thread(page).getByTestId('audio-player')).toBeVisible();
  await expect(thread(page).getByTestId('transcript')).toContainText("Hi, it's Olivia again");
  await expect(thread(page).getByTestId('document-card')).toContainText('catalogue-2025.pdf');
  await expect(thread(page).getByTestId('document-card')).toContainText('PDF Document');
  await expect(thread(page).getByTestId('image-media')).toBeVisible();
  // The teammate's run is named from the team list, the user's own as "You".
  await expect(thread(page).getByTestId('run-sender').filter({ hasText: 'Theo Marchetti' }).first()).toBeVisible();
  // Outbound runs are on the right, with ticks (SMS has delivery states).
  const outbound = thread(page).locator('.tm--out').last();
  await expect(outbound.getByTestId('status-mark')).toBeVisible();
  // Every run starts with its sender and ends with its time.
  const runs = await thread(page).getByTestId('run-sender').count();
  expect(await thread(page).getByTestId('run-stamp').count()).toBe(runs);
  await page.screenshot({ path: info.outputPath('thread-sms.png') });

  // The picture opens in the viewer.
  await thread(page).getByTestId('image-media').click();
  await expect(page.getByTestId('image-lightbox')).toBeVisible();
  expect(errors).toEqual([]);
});

test('live updates: delivery states, "read" for all, a streamed reply as one message, a voice note transcript moving its temporary id', async ({ page, request }) => {
  const chat = await conversationOf(request, 'w');
  await signIn(page, request);
  await open(page, chat.id);

  // The agent's outbound messages, then a "read" without message id.
  await sim(request, '/__sim/thread-message', { conversation: chat.id, from: ADMIN.email, message: { b: 'First answer', st: 'sent' } });
  const { message: second } = await sim(request, '/__sim/thread-message', { conversation: chat.id, from: ADMIN.email, message: { b: 'Second answer', st: 'sent' } });
  await expect(message(page, second.id)).toBeVisible();
  await sim(request, '/__sim/push', { frame: { type: 'msg_status', c: chat.id, i: second.id, st: 'delivered' } });
  await expect(message(page, second.id).getByTestId('status-mark')).toHaveAttribute('data-status', 'delivered');
  await sim(request, '/__sim/push', { frame: { type: 'msg_status', c: chat.id, st: 'read' } });
  const marks = thread(page).locator('.tm--out [data-testid="status-mark"]');
  await expect(marks.first()).toHaveAttribute('data-status', 'read');
  expect(await marks.evaluateAll((els) => els.map((e) => e.getAttribute('data-status')))).toEqual(expect.arrayContaining(['read']));
  expect(new Set(await marks.evaluateAll((els) => els.map((e) => e.getAttribute('data-status'))))).toEqual(new Set(['read']));

  // A reply streamed in three chunks with one id shows as one message.
  const { id: streamed } = await sim(request, '/__sim/stream', { conversation: chat.id, chunks: ['Hello', ', how can ', 'I help?'], interval: 120 });
  await expect(message(page, streamed).getByTestId('message-text')).toHaveText('Hello, how can I help?');
  await expect(message(page, streamed)).toHaveCount(1);

  // A voice note the user recorded, still under its temporary id, gets its transcript and real id.
  const tempId = 'tmp-' + 'v'.repeat(28);
  const uid = (await sim(request, '/__sim/login', { email: ADMIN.email })).uid;
  await threadStore(page, 'addOptimistic', chat.id, { id: tempId, s: uid, me: '/clientfiles/media/voice-note.wav', meta_type: 'audio_note', tr_status: 'transcribing' });
  await expect(message(page, tempId).getByTestId('transcribing')).toHaveText(/Transcribing audio/);
  await sim(request, '/__sim/transcript', { conversation: chat.id, message: '65f000000000000000000abc', tr: 'Running ten minutes late, sorry!', tr_lang: 'en' });
  await expect(message(page, '65f000000000000000000abc').getByTestId('transcript')).toContainText('Running ten minutes late, sorry!');
  await expect(message(page, tempId)).toHaveCount(0);
});

test('a long message is cut at a word boundary with "More", expands, and opens whole in the full view', async ({ page, request }) => {
  const chat = await conversationOf(request, 'wa');
  const words = Array.from({ length: 200 }, (_, k) => `word${k}`).join(' ').slice(0, 1000);
  const { message: long } = await sim(request, '/__sim/thread-message', { conversation: chat.id, message: { b: words } });
  await signIn(page, request);
  await open(page, chat.id);

  const text = message(page, long.id).getByTestId('message-text');
  const cut = (await text.textContent())!.trim();
  expect(cut.endsWith('...')).toBe(true);
  expect(cut.length - 3).toBeLessThanOrEqual(200);
  expect(words.startsWith(cut.slice(0, -3))).toBe(true);
  expect(words[cut.length - 3]).toBe(' ');

  await message(page, long.id).getByTestId('message-more').click();
  await expect(text).toHaveText(words);
  await message(page, long.id).getByTestId('message-full').click();
  const frame = page.getByTestId('full-message-frame');
  await expect(frame).toHaveAttribute('sandbox', 'allow-same-origin allow-popups');
  await expect(page.frameLocator('[data-testid="full-message-frame"]').locator('body')).toHaveText(words);
});

test('an HTML e-mail in the full view cannot run its script', async ({ page, request }) => {
  const mail = await conversationOf(request, 'gm', (m) => String(m.b).includes('Spring order'));
  await signIn(page, request);
  await open(page, mail.id);
  const bubble = thread(page).getByTestId('thread-message').filter({ hasText: 'Spring order' }).first();
  await bubble.getByTestId('message-more').click();
  await bubble.getByTestId('message-full').click();
  const body = page.frameLocator('[data-testid="full-message-frame"]').locator('body');
  await expect(body.locator('h2')).toHaveText('Spring order');
  await expect(body.locator('table')).toBeVisible();
  await page.waitForTimeout(300);
  await expect(body).not.toContainText('script ran');
  expect(await page.getByTestId('full-message-frame').getAttribute('sandbox')).not.toContain('allow-scripts');
});

/** Everything in a piece of the page that could run code. */
function executableParts(root: Element): string[] {
  const found: string[] = [];
  for (const el of Array.from(root.querySelectorAll('*'))) {
    const tag = el.tagName.toLowerCase();
    if (['script', 'iframe', 'object', 'embed', 'frame', 'base', 'meta', 'link', 'form', 'foreignobject', 'animate', 'set'].includes(tag)) found.push(`<${tag}>`);
    for (const attr of Array.from(el.attributes)) {
      const name = attr.name.toLowerCase();
      const value = attr.value.replace(/[\s\u0000-\u001f]/g, '').toLowerCase();
      if (name.startsWith('on')) found.push(`${tag}[${name}]`);
      if (['href', 'src', 'xlink:href', 'action', 'formaction', 'data', 'srcdoc'].includes(name) && /^(javascript|vbscript|data:text\/html)/.test(value)) found.push(`${tag}[${name}]`);
    }
  }
  return found;
}

test('hostile text through Markdown and DOMPurify renders nothing executable, and links open safely', async ({ page, request }) => {
  const payloads = [
    '<script>window.__xss=1</script>hello',
    '**bold**<script src="https://evil.example/x.js"></script>',
    '<img src=x onerror="window.__xss=1">',
    '<div onmouseover="window.__xss=1">hover</div>',
    '[click me](javascript:window.__xss=1)',
    '[x](&#106;avascript:window.__xss=1)',
    '<a href="jav\tascript:window.__xss=1">tab</a>',
    '<javascript:window.__xss=1>',
    '![a](javascript:window.__xss=1)',
    '<svg onload="window.__xss=1"><circle r="4"/></svg>',
    '<svg><script>window.__xss=1</script></svg>',
    '<svg><a><animate attributeName="href" values="javascript:window.__xss=1"/><text y="20">x</text></a></svg>',
    '<math><mtext><table><mglyph><style><img src=x onerror=window.__xss=1></style></mglyph></table></mtext></math>',
    '<iframe srcdoc="<script>parent.__xss=1</script>"></iframe>',
    '<object data="javascript:window.__xss=1"></object>',
    '<form action="javascript:window.__xss=1"><button>go</button></form>',
    '<img src="x" onerror=window.__xss=1//<b',
    '<a href="javascript:window.__xss=1" title="x>y</a>',
    '<<script>script>window.__xss=1<</script>/script>',
    '[x](data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==)',
    '<meta http-equiv="refresh" content="0;url=javascript:window.__xss=1">',
    '<details open ontoggle="window.__xss=1">x</details>',
    'see https://example.com/a and [docs](https://docs.example)',
  ];
  const chat = await conversationOf(request, 'tg');
  const ids: string[] = [];
  for (const b of payloads) ids.push((await sim(request, '/__sim/thread-message', { conversation: chat.id, message: { b } })).message.id);
  let dialogs = 0;
  page.on('dialog', (d) => {
    dialogs++;
    void d.dismiss();
  });
  await signIn(page, request);
  await open(page, chat.id);

  // A window tall enough for the virtual list to hold every message at once.
  await page.setViewportSize({ width: 1280, height: 4000 });
  for (const [k, id] of ids.entries()) {
    const bubble = message(page, id);
    await expect(bubble.getByTestId('message-text')).toBeAttached();
    expect(await bubble.evaluate(executableParts), payloads[k]).toEqual([]);
  }
  const links = message(page, ids[ids.length - 1]).locator('a');
  await expect(links).toHaveCount(2);
  for (const a of await links.all()) {
    await expect(a).toHaveAttribute('target', '_blank');
    await expect(a).toHaveAttribute('rel', 'noopener noreferrer');
  }
  expect(await page.evaluate(() => (window as unknown as { __xss?: number }).__xss)).toBeUndefined();
  expect(dialogs).toBe(0);
});

test('payment card, social cards with post context, and a voice-agent call link', async ({ page, request }) => {
  const wa = await conversationOf(request, 'wa', (m) => !!m.payment);
  const fb = await conversationOf(request, 'fb', (m) => !!m.meta_template);
  const { message: link } = await sim(request, '/__sim/thread-message', {
    conversation: fb.id,
    from: 'bot',
    message: { b: 'Missed call handled by the agent: [call details](/channels?va_chan=va1&call_id=va-call-1001)' },
  });
  // The customer writes again, so that the conversation may be answered without a message tag.
  await sim(request, '/__sim/inbound', { conversation: fb.id, text: 'Which one ships fastest?' });
  await signIn(page, request);

  await open(page, wa.id);
  const card = thread(page).getByTestId('payment-card');
  await expect(card).toContainText('$249.00');
  await expect(card.getByTestId('payment-status')).toHaveText('PENDING');
  await card.getByTestId('payment-simulate').click();
  await expect(card.getByTestId('payment-status')).toHaveText('PAID');
  await expect(page.getByText('Payment of $249.00 confirmed! CRM pipeline updated.')).toBeVisible();
  await expect(card).toContainText('Paid via');

  await open(page, fb.id);
  // The post the customer commented on heads the thread: at its top, above the newest messages.
  const list = page.locator('#chatMessagesList');
  await expect(thread(page).getByTestId('message-bubble').first()).toBeVisible();
  await list.evaluate((el) => (el.scrollTop = 0));
  await expect(thread(page).getByTestId('post-context')).toContainText('Private Reply Context');
  await list.evaluate((el) => (el.scrollTop = el.scrollHeight));
  await expect(thread(page).getByTestId('template-cards')).toContainText('Fleece jacket');
  await expect(thread(page).getByTestId('quick-replies')).toContainText('Shipping');
  // A chip and a card's button are answered at once with what was pressed; a link button only opens its page.
  await expect(page.getByTestId('composer-input')).toBeEnabled();
  await thread(page).getByTestId('quick-replies').getByText('Shipping', { exact: true }).click();
  await thread(page).getByTestId('template-cards').getByRole('button', { name: 'Reserve' }).click();
  await expect
    .poll(async () => (await replies(request, fb.id)).map((r) => [r.b, r.meta_type, r.meta_data]))
    .toEqual([
      ['Shipping', 'quick_reply_click', { payload: 'SHIPPING' }],
      ['[Action] Reserve', 'postback', { payload: 'RESERVE_FLEECE' }],
    ]);
  await expect(thread(page).getByTestId('message-bubble').getByText('[Action] Reserve', { exact: true })).toBeVisible();
  await message(page, link.id).getByRole('link', { name: 'call details' }).click();
  const dialog = page.getByTestId('voice-agent-call');
  await expect(dialog).toContainText('Call Summary');
  await expect(dialog).toContainText('Caller');
  await expect(dialog).toContainText('Voice Agent');
  expect(page.url()).toContain(`id=${fb.id}`);
});

test('the reader keeps their place when older messages arrive, and new ones bring the view down', async ({ page, request }) => {
  const { conversation } = await sim(request, '/__sim/seed-thread', { count: 200, name: 'Position test' });
  await signIn(page, request);
  await open(page, conversation);
  const list = page.locator('#chatMessagesList');
  // Scroll up a little way and note the message at the top of the view.
  await list.evaluate((el) => (el.scrollTop = Math.max(0, el.scrollTop - 900)));
  await page.waitForTimeout(200);
  const anchor = await list.evaluate((el) => {
    const top = el.getBoundingClientRect().top;
    const rows = Array.from(el.querySelectorAll('[data-message-id]'));
    const first = rows.find((r) => r.getBoundingClientRect().bottom > top + 40)!;
    return { id: first.getAttribute('data-message-id')!, y: first.getBoundingClientRect().top };
  });
  // Older messages arrive (a delayed delivery from the customer's phone, times in the past).
  const old = Math.floor(Date.now() / 1000) - 400 * 86400;
  await sim(request, '/__sim/push', {
    frames: Array.from({ length: 12 }, (_, k) => ({ c: conversation, i: `66000000000000000000${String(k).padStart(4, '0')}`, b: `An old message ${k}`, d: old + k, f: '0' })),
  });
  await expect(thread(page).locator('[data-message-id="660000000000000000000011"]')).toHaveCount(0); // far above the view
  await page.waitForTimeout(300);
  const y = await message(page, anchor.id).evaluate((el) => el.getBoundingClientRect().top);
  expect(Math.abs(y - anchor.y)).toBeLessThan(3);

  // A new customer message brings the view to the newest message.
  const { message: fresh } = await sim(request, '/__sim/inbound', { conversation, text: 'Are you still there?' });
  await expect(message(page, fresh.id)).toBeInViewport();
});

test('typing line and colleagues in the conversation', async ({ page, request }) => {
  const chat = await conversationOf(request, 'wa');
  const theo = await sim(request, '/__sim/login', { email: 'theo@demo.quillmere.test' });
  await signIn(page, request);
  await open(page, chat.id);
  await sim(request, '/__sim/push', { frame: { type: 'typing', c: chat.id, s: 'cust-1', name: 'Chloé', typing: true, chan: 'wa' } });
  await expect(page.getByTestId('typing-line')).toContainText('Chloé is typing...');
  await sim(request, '/__sim/push', {
    frame: { type: 'chat:viewing', action: 'chat:viewing', chatId: chat.id, userId: theo.uid, userName: 'Theo Marchetti', state: true, f: theo.uid },
  });
  await expect(page.getByTestId('collision-banner')).toContainText('Theo Marchetti');
  await expect(page.getByTestId('collision-banner')).toContainText('is viewing this conversation.');
});
