// Transcription of a recording by the platform ("/proc/transcribe").

import { readAnswer } from '../../core/api';

export const TRANSCRIBE_URL = '/proc/transcribe';

export interface TranscriptAnswer {
  ok: boolean;
  transcript: string;
  lang: string;
  error: string;
}

/** Posts the recording; a refused or unreadable answer is `ok` false, a network failure throws. */
export async function transcribeRecording(file: Blob, fileName: string, fetchFn: typeof fetch = (...a) => globalThis.fetch(...a)): Promise<TranscriptAnswer> {
  const form = new FormData();
  form.append('file', file, fileName);
  const res = await fetchFn(TRANSCRIBE_URL, { method: 'POST', body: form });
  const a = (await readAnswer(res)) ?? {};
  const str = (v: unknown) => (typeof v === 'string' ? v : '');
  return { ok: a.ok === true && res.ok, transcript: str(a.transcript), lang: str(a.lang), error: str(a.error) || str(a.err) };
}
