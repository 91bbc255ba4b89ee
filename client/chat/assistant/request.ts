// The assistant request: the JSON body of POST "/proc2/ai", built from a
// caller's options with every alias and default the callers rely on.

export type LocalAiOptions = Record<string, unknown>;

export interface RequestEnv {
  /** Base code of the interface language. */
  lang: string;
  /** English name of the interface language. */
  langName: string;
  now: Date;
  timeZone: string;
  stream: boolean;
}

export const DEFAULT_ACTION = 'ask';
export const DEFAULT_MODEL = 'qwen2.5:7b';
export const DEFAULT_TEMPERATURE = 0.2;

const TRANSCRIPT_LABEL = '[Audio Transcript]: ';
const MEDIA_URL = /^\S+\.(?:mp3|wav|ogg|m4a|aac|opus|webm|mp4)(?:\?\S*)?$/i;

/** Options that steer the gateway itself and are never sent. */
const CONTROL_OPTIONS = new Set(['silent', 'suppressNotify', 'notifyOnError', 'signal', 'onChunk']);

/** Options the request table maps to fields of its own. */
const MAPPED_OPTIONS = new Set([
  'action', 'model', 'prompt', 'draft', 'text', 'content', 'email_body', 'systemPrompt', 'system_prompt', 'stream',
  'formatJson', 'format_json', 'temperature', 'lang', 'targetLanguage', 'target_language', 'target_lang',
  'client_time', 'client_timezone', 'contactContext', 'contact_context', 'contact', 'contact_name',
  'chatContext', 'chat_context', 'messages', 'custom_payload', 'customPayload', 'options', 'objection_type', 'tone',
]);

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const given = (v: unknown) => v !== undefined && v !== null && v !== '';

function first(o: LocalAiOptions, ...names: string[]): unknown {
  for (const n of names) if (given(o[n])) return o[n];
  return undefined;
}

function firstText(rec: Record<string, unknown>, ...names: string[]): string {
  for (const n of names) {
    const v = rec[n];
    if (typeof v === 'string' && v.trim() !== '') return v;
  }
  return '';
}

/** True when a message body stands for a recording rather than words. */
export function isAudioPlaceholder(body: string): boolean {
  const b = body.trim();
  return b === '' || b === 'Audio Note' || b === 'audio_note' || b.startsWith('Shared file:') || MEDIA_URL.test(b);
}

/** A context message with its voice-note transcript folded into the body. */
export function withTranscript(message: unknown): unknown {
  if (!isObject(message)) return message;
  const transcript = firstText(message, 'tr', 'transcript', 'tr_en');
  if (!transcript) return message;
  const raw = message.body ?? message.content ?? message.text ?? message.b;
  const body = typeof raw === 'string' ? raw : '';
  let result: string;
  if (isAudioPlaceholder(body)) result = TRANSCRIPT_LABEL + transcript;
  else if (body.includes(transcript)) result = body;
  else result = body + '\n' + TRANSCRIPT_LABEL + transcript;
  const out: Record<string, unknown> = { ...message, body: result, content: result, text: result };
  if (out.b === undefined) out.b = result;
  return out;
}

/**
 * The caller's chat context as a list of messages: an object with
 * `last_message` is one customer message, another object its values; every
 * message carries its transcript in the body.
 */
export function normalizeChatContext(ctx: unknown): unknown {
  if (Array.isArray(ctx)) return ctx.map(withTranscript);
  if (!isObject(ctx)) return ctx;
  if (ctx.last_message !== undefined) {
    return [withTranscript({ role: 'user', sender: 'Customer', body: ctx.last_message, channel: ctx.channel || 'sms' })];
  }
  return Object.values(ctx).map(withTranscript);
}

function customPayload(o: LocalAiOptions): Record<string, unknown> | null {
  const out: Record<string, unknown> = {};
  for (const name of ['custom_payload', 'customPayload', 'options']) {
    if (isObject(o[name])) Object.assign(out, o[name]);
  }
  if (given(o.objection_type)) out.objection_type = o.objection_type;
  const targetLang = first(o, 'target_lang', 'target_language');
  if (targetLang !== undefined) out.target_lang = targetLang;
  if (given(o.tone)) out.tone = o.tone;
  if (given(o.contact_name)) out.contact_name = o.contact_name;
  return Object.keys(out).length ? out : null;
}

function timeZoneOf(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || 'UTC';
  } catch {
    return 'UTC';
  }
}

/** The environment of a request made now. */
export function requestEnv(lang: string, langName: string, stream: boolean): RequestEnv {
  return { lang, langName, now: new Date(), timeZone: timeZoneOf(), stream };
}

/** Builds the assistant request for a caller's options. */
export function buildAiRequest(o: LocalAiOptions, env: RequestEnv): Record<string, unknown> {
  const text = first(o, 'prompt', 'draft', 'text', 'content', 'email_body') ?? '';
  const target = first(o, 'targetLanguage', 'target_language', 'target_lang') ?? env.langName;
  const contactName = o.contact_name;
  let contact = first(o, 'contactContext', 'contact_context', 'contact');
  if (contact === undefined && given(contactName)) contact = { name: contactName };
  const contextName = isObject(contact) ? contact.name : undefined;
  const rawContext = first(o, 'chatContext', 'chat_context', 'messages');
  const chatContext = rawContext === undefined ? undefined : normalizeChatContext(rawContext);
  const payload = customPayload(o);
  const temperature = typeof o.temperature === 'number' && Number.isFinite(o.temperature) ? o.temperature : DEFAULT_TEMPERATURE;

  const body: Record<string, unknown> = {};
  // Fields the table does not name (ids, goals) go through as the caller gave them.
  for (const [k, v] of Object.entries(o)) {
    if (!CONTROL_OPTIONS.has(k) && !MAPPED_OPTIONS.has(k) && v !== undefined) body[k] = v;
  }
  Object.assign(body, {
    action: first(o, 'action') ?? DEFAULT_ACTION,
    model: first(o, 'model') ?? DEFAULT_MODEL,
    prompt: text,
    draft: text,
    text,
    system_prompt: first(o, 'systemPrompt', 'system_prompt') ?? '',
    stream: env.stream,
    format_json: Boolean(o.formatJson ?? o.format_json ?? false),
    temperature,
    lang: env.lang || 'en',
    target_language: target,
    target_lang: target,
    client_time: env.now.toLocaleString(),
    client_timezone: env.timeZone,
    contact_context: contact ?? null,
    contact_name: given(contactName) ? contactName : (contextName ?? ''),
    chat_context: chatContext ?? null,
    custom_payload: payload,
    options: payload,
  });
  if (Array.isArray(chatContext)) body.messages = chatContext;
  if (given(o.objection_type)) body.objection_type = o.objection_type;
  return body;
}
