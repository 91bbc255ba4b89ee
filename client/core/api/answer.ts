// The platform's answer convention: JSON objects with `ok`, and on failure an
// error text in `err`, `error` or `msg`; a missing field is taken as empty.

export interface PlatformAnswer {
  ok?: boolean;
  err?: string;
  error?: string;
  msg?: string;
  data?: unknown;
  d?: unknown;
  result?: unknown;
  [field: string]: unknown;
}

export type ErrorField = 'err' | 'error' | 'msg';

const isObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === 'object' && v !== null && !Array.isArray(v);

/**
 * Parses an answer text. Anything that is not a JSON object (empty text, an
 * HTML error page, a bare value) gives null instead of throwing.
 */
export function parseAnswer(text: string): PlatformAnswer | null {
  if (typeof text !== 'string' || text.trim() === '') return null;
  try {
    const v: unknown = JSON.parse(text);
    return isObject(v) ? (v as PlatformAnswer) : null;
  } catch {
    return null;
  }
}

/** Reads a response as a platform answer; null when the body cannot be read or is not a JSON object. */
export async function readAnswer(res: Response): Promise<PlatformAnswer | null> {
  try {
    return parseAnswer(await res.text());
  } catch {
    return null;
  }
}

/**
 * Success test: `ok` true succeeds, `ok` false fails, and an answer without
 * `ok` counts as data when it is a non-empty object.
 */
export function isOk(answer: PlatformAnswer | null | undefined): boolean {
  if (!answer) return false;
  if ('ok' in answer) return answer.ok === true;
  return Object.keys(answer).length > 0;
}

/** The answer's error text, read from the fields in the caller's order; else the fallback. */
export function answerError(
  answer: PlatformAnswer | null | undefined,
  fallback = '',
  order: readonly ErrorField[] = ['error', 'err', 'msg'],
): string {
  for (const f of order) {
    const v = answer?.[f];
    if (typeof v === 'string' && v.trim() !== '') return v;
  }
  return fallback;
}
