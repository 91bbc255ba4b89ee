// The assistant gateway: the only way to the platform's assistant endpoints
// ("/proc2/ai" and the panel's "/proc2/chat-ai"). It builds the request from
// a caller's options, reads streamed answers as they arrive, and turns
// failures into one error text, shown as a notice only where the caller asks.

import { Notify } from 'quasar';
import { getCurrentScope, onScopeDispose, ref } from 'vue';
import { readAnswer } from '../../core/api';
import { w } from '../../core/i18n';
import { currentClientPath } from '../../core/stores/navigation';
import { isSigningOut, SIGNOUT_EVENT } from '../../core/stores/signout';
import { AiError, aiErrorMessage, shouldNotify } from './errors';
import { extractCrmEntitiesHeuristic, type ExtractedEntities } from './extraction';
import { interfaceLanguage, languageName } from './languages';
import { buildAiRequest, requestEnv, type LocalAiOptions } from './request';
import { readEventStream, type StreamEvent } from './stream';

export type { LocalAiOptions } from './request';
export type { ExtractedEntities } from './extraction';

export const AI_PATH = '/proc2/ai';
export const CHAT_AI_PATH = '/proc2/chat-ai';

export type ChunkCallback = (chunk: string, whole: string) => void;

export interface ChatAiResult {
  /** Every streamed piece, joined. */
  text: string;
  /** The final line's `reply`, when it carried one. */
  reply: string;
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

function onSignInPage(): boolean {
  const onSignIn = (p: string) => /^\/signin(?:[?#/]|$)/.test(p);
  return onSignIn(window.location.pathname) || onSignIn(currentClientPath());
}

/** Nothing goes to the assistant while signing out or from the sign-in page. */
function mayCall(): boolean {
  return !isSigningOut() && !onSignInPage();
}

function isAbort(e: unknown, signal: AbortSignal): boolean {
  return signal.aborted || (e instanceof DOMException && e.name === 'AbortError');
}

function actionOf(a: string | LocalAiOptions, options: LocalAiOptions): LocalAiOptions {
  return typeof a === 'string' ? { ...options, action: a } : { ...a, ...options };
}

export function useLocalAi() {
  const loading = ref(false);
  const error = ref<string | null>(null);
  const streamingText = ref('');
  let latest: AbortController | null = null;
  let running = 0;

  function abort(): void {
    latest?.abort();
  }

  const onSignOut = () => abort();
  window.addEventListener(SIGNOUT_EVENT, onSignOut);
  if (getCurrentScope()) onScopeDispose(() => window.removeEventListener(SIGNOUT_EVENT, onSignOut));

  /** Posts `body` and hands back the answer; undefined when not sent or aborted. */
  async function post<T>(
    path: string,
    body: Record<string, unknown>,
    options: LocalAiOptions,
    stream: boolean,
    read: (res: Response) => Promise<T>,
  ): Promise<T | undefined> {
    if (!mayCall()) return undefined;
    const controller = new AbortController();
    latest = controller;
    const outer = options.signal instanceof AbortSignal ? options.signal : null;
    if (outer) {
      if (outer.aborted) controller.abort();
      else outer.addEventListener('abort', () => controller.abort(), { once: true });
    }
    const action = String(body.action ?? '');
    running++;
    loading.value = true;
    error.value = null;
    try {
      const res = await fetch(path, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', Accept: stream ? 'text/event-stream' : 'application/json' },
        body: JSON.stringify(body),
        credentials: 'include',
        signal: controller.signal,
      });
      return await read(res);
    } catch (e) {
      if (isAbort(e, controller.signal)) return undefined;
      const message = e instanceof Error ? e.message : String(e);
      error.value = message;
      if (shouldNotify(e, options, action)) {
        Notify.create({ type: 'negative', message: `${w('AI Error: ')}${message}`, position: 'top' });
      }
      throw e;
    } finally {
      running--;
      loading.value = running > 0;
      if (latest === controller) latest = null;
    }
  }

  async function failure(res: Response): Promise<AiError> {
    const answer = await readAnswer(res);
    return new AiError(aiErrorMessage(res.status, answer), res.status, answer?.code);
  }

  /** Reads a streamed answer; an answer that arrives as one JSON object is read as such. */
  async function readStream(res: Response, onEvent: (e: StreamEvent) => void): Promise<void> {
    if (!res.ok) throw await failure(res);
    const type = res.headers.get('Content-Type') || '';
    if (!res.body || /json/i.test(type)) {
      const answer = await readAnswer(res);
      if (!answer || answer.ok !== true) throw new AiError(aiErrorMessage(res.status, answer), res.status, answer?.code);
      const v = answer.result ?? answer.reply ?? answer.text;
      const text = typeof v === 'string' ? v : isObject(v) && typeof v.text === 'string' ? v.text : '';
      onEvent({ text, data: answer });
      return;
    }
    await readEventStream(res.body, onEvent);
  }

  /** One call as the options say (`stream` true streams, with `onChunk`). */
  async function executeAction(options: LocalAiOptions): Promise<unknown> {
    const stream = options.stream === true;
    const body = buildAiRequest(options, requestEnv(interfaceLanguage(), languageName(interfaceLanguage()), stream));
    if (!stream) {
      return post(AI_PATH, body, options, false, async (res) => {
        const answer = await readAnswer(res);
        if (!res.ok || !answer || answer.ok !== true) throw new AiError(aiErrorMessage(res.status, answer), res.status, answer?.code);
        return 'result' in answer ? answer.result : answer;
      });
    }
    const onChunk = typeof options.onChunk === 'function' ? (options.onChunk as ChunkCallback) : undefined;
    streamingText.value = '';
    let whole = '';
    return post(AI_PATH, body, options, true, async (res) => {
      await readStream(res, (e) => {
        if (!e.text) return;
        whole += e.text;
        streamingText.value = whole;
        onChunk?.(e.text, whole);
      });
      return whole;
    });
  }

  /** One answer, never streamed: an action name and options, or one options object. */
  function callLocalAi(actionOrOptions: string | LocalAiOptions, options: LocalAiOptions = {}): Promise<unknown> {
    return executeAction({ ...actionOf(actionOrOptions, options), stream: false });
  }

  /** A streamed answer: resolves to the whole text, or nothing when aborted or not sent. */
  async function streamLocalAi(
    actionOrOptions: string | LocalAiOptions,
    onChunk?: ChunkCallback,
    options: LocalAiOptions = {},
  ): Promise<string | undefined> {
    const r = await executeAction({ ...actionOf(actionOrOptions, options), stream: true, onChunk });
    return typeof r === 'string' ? r : undefined;
  }

  /** The assistant panel's streamed exchange with "/proc2/chat-ai"; the body is the panel's own. */
  async function streamChatAi(
    body: Record<string, unknown>,
    onChunk: ChunkCallback,
    options: LocalAiOptions = {},
  ): Promise<ChatAiResult | undefined> {
    let text = '';
    let reply = '';
    streamingText.value = '';
    return post(CHAT_AI_PATH, { ...body, stream: true }, options, true, async (res) => {
      await readStream(res, (e) => {
        if (e.data.done === true && typeof e.data.reply === 'string') reply = e.data.reply;
        if (!e.text) return;
        text += e.text;
        streamingText.value = text;
        onChunk(e.text, text);
      });
      return { text, reply };
    });
  }

  /** The local findings merged with the service's; the local ones alone when the service fails. */
  async function extractCrmEntities(text: string, contact?: Record<string, unknown>): Promise<ExtractedEntities> {
    const local = extractCrmEntitiesHeuristic(text, contact);
    try {
      const answer = await callLocalAi('crm_extract_fields', { prompt: text, contactContext: contact ?? null, formatJson: true, silent: true });
      if (!isObject(answer)) return local;
      const found = isObject(answer.entities) ? answer.entities : isObject(answer.fields) ? answer.fields : null;
      if (!found) return local;
      const confidence = typeof answer.confidence === 'number' ? answer.confidence : 0.95;
      return { ...local, ...found, confidence };
    } catch {
      return local;
    }
  }

  return {
    loading,
    error,
    streamingText,
    executeAction,
    callLocalAi,
    streamLocalAi,
    streamChatAi,
    extractCrmEntitiesHeuristic,
    extractCrmEntities,
    abort,
  };
}

let shared: ReturnType<typeof useLocalAi> | null = null;

/** One answer through a gateway shared by callers that have no component of their own. */
export function callLocalAi(actionOrOptions: string | LocalAiOptions, options: LocalAiOptions = {}): Promise<unknown> {
  shared ??= useLocalAi();
  return shared.callLocalAi(actionOrOptions, options);
}

/** A streamed answer through the shared gateway. */
export function streamLocalAi(
  actionOrOptions: string | LocalAiOptions,
  onChunk?: ChunkCallback,
  options: LocalAiOptions = {},
): Promise<string | undefined> {
  shared ??= useLocalAi();
  return shared.streamLocalAi(actionOrOptions, onChunk, options);
}
