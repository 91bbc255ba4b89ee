// The gateway against a fake platform: answers, failures and their notices,
// streaming, aborting, and the moments when nothing may be sent.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Notify } from 'quasar';
import { effectScope } from 'vue';
import { fakeFetch } from '../../core/stores/fake-fetch';
import { setSigningOut, SIGNOUT_EVENT } from '../../core/stores/signout';
import { aiErrorMessage, isAuthError, AiError, shouldNotify } from './errors';
import { extractCrmEntitiesHeuristic } from './extraction';
import { useLocalAi } from './useLocalAi';

const notices: unknown[] = [];
const realCreate = Notify.create;
beforeEach(() => {
  notices.length = 0;
  // Notify is not installed without an app: notices are recorded instead of drawn.
  Notify.create = ((o: { message: string }) => {
    notices.push(o.message);
    return () => {};
  }) as typeof Notify.create;
  window.location.hash = '#/chat';
});
afterEach(() => {
  Notify.create = realCreate;
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  setSigningOut(false);
});

const json = (status: number, body: unknown) => new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });
const sse = (text: string) => new Response(text, { status: 200, headers: { 'Content-Type': 'text/event-stream' } });

function gateway() {
  const scope = effectScope();
  return { ai: scope.run(() => useLocalAi())!, scope };
}

describe('error rules', () => {
  it.each([
    [500, { error: 'boom' }, 'boom'],
    [200, { ok: false, err: 'nope' }, 'nope'],
    [200, { ok: false, code: 1 }, 'Session expired'],
    [502, null, 'HTTP 502: Failed to process AI request'],
    [200, {}, 'HTTP 200: Failed to process AI request'],
  ])('status %s with %j says "%s"', (status, answer, expected) => {
    expect(aiErrorMessage(status, answer)).toBe(expected);
  });

  it.each([
    ['asked, plain error', new AiError('boom', 500, undefined), { notifyOnError: true }, 'ask', true],
    ['not asked', new AiError('boom', 500, undefined), {}, 'ask', false],
    ['silent', new AiError('boom', 500, undefined), { notifyOnError: true, silent: true }, 'ask', false],
    ['suppressNotify', new AiError('boom', 500, undefined), { notifyOnError: true, suppressNotify: true }, 'ask', false],
    ['code 1', new AiError('x', 200, 1), { notifyOnError: true }, 'ask', false],
    ['status 401', new AiError('x', 401, undefined), { notifyOnError: true }, 'ask', false],
    ['missing token text', new Error('Missing token'), { notifyOnError: true }, 'ask', false],
    ['unauthorised text', new Error('User unauthorized'), { notifyOnError: true }, 'ask', false],
    ['a quiet action', new AiError('boom', 500, undefined), { notifyOnError: true }, 'email_triage', false],
    ['smart replies', new AiError('boom', 500, undefined), { notifyOnError: true }, 'suggest_reply_options', false],
  ])('notice when %s: %s', (_, err, options, action, expected) => {
    expect(shouldNotify(err, options, action)).toBe(expected);
  });

  it('knows an auth error by code, status or message', () => {
    expect([isAuthError(new AiError('a', 401, 0)), isAuthError(new Error('Invalid request')), isAuthError(new Error('boom'))]).toEqual([true, true, false]);
  });
});

describe('useLocalAi', () => {
  it('hands back result, else the whole answer, and posts the built request as JSON', async () => {
    const platform = fakeFetch({ '/proc2/ai': () => json(200, { ok: true, result: { polished: 'P' } }) });
    const { ai } = gateway();
    expect(await ai.callLocalAi('chat_polish', { draft: 'd', tone: 'grammar' })).toEqual({ polished: 'P' });
    const call = platform.callsTo('/proc2/ai')[0];
    expect(call.init.method).toBe('POST');
    expect(platform.headersOf(call).get('Accept')).toBe('application/json');
    expect(JSON.parse(String(call.init.body))).toMatchObject({ action: 'chat_polish', prompt: 'd', stream: false, custom_payload: { tone: 'grammar' } });

    fakeFetch({ '/proc2/ai': () => json(200, { ok: true, lang: 'es' }) });
    expect(await ai.callLocalAi({ action: 'chat_detect_language', prompt: 'hola' })).toEqual({ ok: true, lang: 'es' });
  });

  it('keeps the error, re-throws it, and shows "AI Error: " only when asked', async () => {
    fakeFetch({ '/proc2/ai': () => json(500, { ok: false, error: 'Model offline' }) });
    const { ai } = gateway();
    await expect(ai.callLocalAi('ask', { prompt: 'x' })).rejects.toThrow('Model offline');
    expect(ai.error.value).toBe('Model offline');
    expect(notices).toEqual([]);
    await expect(ai.callLocalAi('ask', { prompt: 'x', notifyOnError: true })).rejects.toThrow('Model offline');
    expect(notices).toEqual(['AI Error: Model offline']);
    expect(ai.loading.value).toBe(false);
  });

  it('streams the text as it arrives and resolves to all of it', async () => {
    const platform = fakeFetch({ '/proc2/ai': () => sse('data: {"delta":"Hel"}\ndata: nope\ndata: {"chunk":"lo"}\n') });
    const { ai } = gateway();
    const seen: string[] = [];
    const whole = await ai.streamLocalAi('ask', (c, all) => seen.push(`${c}|${all}`), { prompt: 'x' });
    expect(whole).toBe('Hello');
    expect(seen).toEqual(['Hel|Hel', 'lo|Hello']);
    expect(ai.streamingText.value).toBe('Hello');
    const call = platform.callsTo('/proc2/ai')[0];
    expect(platform.headersOf(call).get('Accept')).toBe('text/event-stream');
    expect(JSON.parse(String(call.init.body)).stream).toBe(true);
  });

  it('the panel stream gives the text and the final reply', async () => {
    fakeFetch({ '/proc2/chat-ai': () => sse('data: {"chunk":"a"}\ndata: {"chunk":"b"}\ndata: {"done":true,"reply":"abc"}\n') });
    const { ai } = gateway();
    expect(await ai.streamChatAi({ action: 'ask', prompt: 'x' }, () => {})).toEqual({ text: 'ab', reply: 'abc' });
  });

  it('resolves an aborted call to nothing, and sign-out aborts it', async () => {
    let release: (r: Response) => void = () => {};
    fakeFetch({
      '/proc2/ai': () => {
        throw new Error('replaced below');
      },
    });
    vi.stubGlobal('fetch', (_: string, init: RequestInit) => new Promise<Response>((resolve, reject) => {
      release = resolve;
      init.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
    }));
    const { ai, scope } = gateway();
    const pending = ai.callLocalAi('ask', { prompt: 'x', notifyOnError: true });
    window.dispatchEvent(new CustomEvent(SIGNOUT_EVENT));
    expect(await pending).toBeUndefined();
    expect([ai.error.value, notices]).toEqual([null, []]);
    const second = ai.callLocalAi('ask', { prompt: 'y' });
    ai.abort();
    expect(await second).toBeUndefined();
    release(json(200, { ok: true }));
    scope.stop();
  });

  it('sends nothing while signing out or from the sign-in page', async () => {
    const platform = fakeFetch({ '/proc2/ai': () => json(200, { ok: true, result: 1 }) });
    const { ai } = gateway();
    setSigningOut(true);
    expect(await ai.callLocalAi('ask', {})).toBeUndefined();
    setSigningOut(false);
    window.location.hash = '#/signin?rd=%2Fchat';
    expect(await ai.callLocalAi('ask', {})).toBeUndefined();
    expect(platform.calls).toEqual([]);
    window.location.hash = '#/chat';
    expect(await ai.callLocalAi('ask', {})).toBe(1);
  });

  it('extractCrmEntities merges the service fields, and falls back to the local findings', async () => {
    const text = 'Hi, my name is Maria Lopez with Bright Smile Dental';
    fakeFetch({ '/proc2/ai': () => json(200, { ok: true, result: { entities: { email: 'm@b.test' }, confidence: 0.8 } }) });
    const { ai } = gateway();
    expect(await ai.extractCrmEntities(text)).toEqual({ first_name: 'Maria', last_name: 'Lopez', company: 'Bright Smile Dental', email: 'm@b.test', confidence: 0.8 });
    fakeFetch({ '/proc2/ai': () => json(500, {}) });
    expect(await ai.extractCrmEntities(text)).toEqual(extractCrmEntitiesHeuristic(text));
  });
});

describe('extractCrmEntitiesHeuristic', () => {
  it.each([
    ['name and a Dental company', 'Hi, this is Maria Lopez from Bright Smile Dental.', {}, { first_name: 'Maria', last_name: 'Lopez', company: 'Bright Smile Dental', confidence: 0.92 }],
    ['e-mail and phone', 'write to ana@x.test or call +1 (415) 555-0101', {}, { email: 'ana@x.test', phone: '+1 (415) 555-0101', confidence: 0.92 }],
    ['the known phone and e-mail are no news', 'ANA@x.test, 415.555.0101', { e: 'ana@x.test', p: '+14155550101' }, {}],
    ['a name is not proposed when one is known', "I'm Carl", { f: 'Carl' }, {}],
    ['a budget in dollars', 'our budget is around $12,500', {}, { budget: '$12,500', confidence: 0.87 }],
    ['a budget in k', 'price ~ 15k max', {}, { budget: '15k', confidence: 0.87 }],
    ['an area code cannot start with 1', 'call 155-555-0101', {}, {}],
    ['the same company', 'I work at Acme Group', { o: 'acme group' }, {}],
    ['a connecting word is not a surname', 'this is Ana with Harbor Logistics', {}, { first_name: 'Ana', company: 'Harbor Logistics', confidence: 0.92 }],
  ])('%s', (_, text, contact, expected) => {
    expect(extractCrmEntitiesHeuristic(text, contact)).toEqual(expected);
  });
});
