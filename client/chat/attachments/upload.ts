// The upload of one file of a conversation to "/upload-convo/" by
// XMLHttpRequest (fetch cannot report upload progress), and what its answer
// means for the bubble.

import { parseAnswer, answerError, type PlatformAnswer } from '../../core/api';

export const UPLOAD_URL = '/upload-convo/';

export interface UploadRequest {
  file: Blob;
  fileName: string;
  /** MIME type ('' when unknown). */
  fileType: string;
  conversationId: string;
  tempId: string;
  isVoiceNote?: boolean;
}

export interface UploadResponse {
  /** 0 when no answer came (network, dropped connection). */
  status: number;
  answer: PlatformAnswer | null;
}

/** The multipart fields of an upload. */
export function buildUploadForm(req: UploadRequest): FormData {
  const form = new FormData();
  form.append('file', req.file, req.fileName);
  form.append('filetype', req.fileType);
  form.append('convoid', req.conversationId);
  form.append('tempmessageid', req.tempId);
  if (req.isVoiceNote) form.append('is_voice_note', '1');
  return form;
}

/**
 * Sends the file; `onProgress` gets the share sent (0 to 1). Never rejects:
 * a failure of the connection resolves with status 0.
 */
export function uploadFile(req: UploadRequest, onProgress: (share: number) => void, Xhr: typeof XMLHttpRequest = XMLHttpRequest): Promise<UploadResponse> {
  return new Promise((resolve) => {
    const xhr = new Xhr();
    xhr.open('POST', UPLOAD_URL);
    // The header carries the name URL-encoded, so any name (Cyrillic, emoji) is a valid header value.
    xhr.setRequestHeader('X_FILENAME', encodeURIComponent(req.fileName));
    xhr.upload.onprogress = (e) => {
      if (e.lengthComputable && e.total > 0) onProgress(Math.min(1, e.loaded / e.total));
    };
    xhr.onload = () => resolve({ status: xhr.status, answer: parseAnswer(String(xhr.responseText ?? '')) });
    xhr.onerror = () => resolve({ status: 0, answer: null });
    xhr.onabort = () => resolve({ status: 0, answer: null });
    xhr.ontimeout = () => resolve({ status: 0, answer: null });
    xhr.send(buildUploadForm(req));
  });
}

/** Percent-decodes the text an upload answers with; a stray "%" leaves it as it came. */
export function decodeUploadText(raw: unknown): string {
  const s = typeof raw === 'string' ? raw : raw === undefined || raw === null ? '' : String(raw);
  try {
    return decodeURIComponent(s);
  } catch {
    return s;
  }
}

export type UploadOutcome =
  | { ok: true; me: string; metaType: string; h: unknown; text: string }
  | { ok: false; reason: string };

export const TOO_LARGE_TEXT = 'File too large (25MB max)';
export const NO_ANSWER_TEXT = 'Session/Authentication/Upload error. Please refresh the page and try again.';
export const NOT_ACCEPTED_TEXT = 'The platform did not accept the file';

/**
 * Success is status 200 with `ok`. An answer of 200 without `ok` is a failure
 * too: the file was not taken, and a bubble that kept its preview would
 * pretend it was sent.
 */
export function readUploadResponse({ status, answer }: UploadResponse): UploadOutcome {
  if (status === 200 && answer?.ok === true) {
    return { ok: true, me: typeof answer.me === 'string' ? answer.me : '', metaType: typeof answer.meta_type === 'string' ? answer.meta_type : '', h: answer.h, text: decodeUploadText(answer.b) };
  }
  if (status === 413) return { ok: false, reason: TOO_LARGE_TEXT };
  if (status === 0) return { ok: false, reason: NO_ANSWER_TEXT };
  if (status === 200) return { ok: false, reason: answerError(answer, NOT_ACCEPTED_TEXT, ['err', 'error', 'msg']) };
  return { ok: false, reason: String(status) };
}

/** The text of the bubble that replaces a failed upload. */
export const uploadFailureText = (name: string, reason: string, t: (s: string) => string = (s) => s): string =>
  `${t('Failed to upload')} ${name}. ${t('Error:')} ${t(reason)}`;
