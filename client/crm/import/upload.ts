// The import's one platform call: the file and the mapping as a multipart
// upload to the contact-list endpoint, and the text of every way it can fail.

import { parseAnswer } from '../../core/api';
import { useFieldsOf, type Mapping } from './mapping';

export const UPLOAD_PATH = '/proc/ContactListUpload';

export const NO_FILE = 'No file selected for import.';
export const TOO_LARGE_FOR_SERVER = 'The uploaded file exceeds the 100MB server upload limit.';
export const UNKNOWN_ERROR = 'Unknown error occurred during import.';
export const IMPORT_FAILED = 'Import failed. Please check your data and try again.';

export interface UploadRequest {
  file: File | null;
  format: 'csv' | 'tsv';
  hasHeader: boolean;
  mapping: Mapping;
  tags: readonly string[];
  od: string;
  ode: string;
}

/** The multipart fields of the upload. */
export function uploadForm(r: UploadRequest & { file: File }): FormData {
  const form = new FormData();
  form.append('file', r.file, r.file.name);
  form.append('filename', r.file.name);
  form.append('a', 'luNEW');
  form.append('tags', r.tags.join('||'));
  if (r.od) form.append('default-od', r.od);
  if (r.ode) form.append('default-ode', r.ode);
  if (r.hasHeader) form.append('ignoreHead', '1');
  form.append('fileformat', r.format);
  form.append('useFields', JSON.stringify(useFieldsOf(r.mapping)));
  return form;
}

export type UploadResult = { ok: true; count: number } | { ok: false; error: string };

/** What the sender reports: the share of the file sent (0–1), and that the whole file is sent. */
export interface UploadProgress {
  progress?: (share: number) => void;
  sent?: () => void;
}

export interface UploadAnswer {
  status: number;
  text: string;
}

export type UploadSender = (form: FormData, events: UploadProgress) => Promise<UploadAnswer>;

/** The error text of an upload answer, or its count. */
export function judgeUploadAnswer(a: UploadAnswer): UploadResult {
  if (a.status === 413) return { ok: false, error: TOO_LARGE_FOR_SERVER };
  if (a.status < 200 || a.status >= 300) return { ok: false, error: 'Server returned HTTP ' + a.status };
  const answer = parseAnswer(a.text);
  if (!answer) return { ok: false, error: IMPORT_FAILED };
  if (answer.ok !== true) return { ok: false, error: typeof answer.err === 'string' && answer.err ? answer.err : UNKNOWN_ERROR };
  const count = Number(answer.cnt);
  return { ok: true, count: Number.isFinite(count) && count >= 0 ? count : 0 };
}

/** Uploads the file and judges the answer; a network failure reads as a failed import. */
export async function uploadContacts(r: UploadRequest, events: UploadProgress = {}, send: UploadSender = xhrSend): Promise<UploadResult> {
  if (!r.file) return { ok: false, error: NO_FILE };
  try {
    return judgeUploadAnswer(await send(uploadForm({ ...r, file: r.file }), events));
  } catch {
    return { ok: false, error: IMPORT_FAILED };
  }
}

/**
 * Sends the form with XMLHttpRequest (the request layer gives it the platform's
 * address and session as it does fetch), because only it reports upload progress.
 */
export const xhrSend: UploadSender = (form, events) =>
  new Promise((resolve, reject) => {
    const xhr = new XMLHttpRequest();
    xhr.open('POST', UPLOAD_PATH);
    xhr.setRequestHeader('Accept', 'application/json');
    xhr.upload.onprogress = (e) => {
      if (e.lengthComputable && e.total > 0) events.progress?.(e.loaded / e.total);
    };
    xhr.upload.onload = () => events.sent?.();
    xhr.onload = () => resolve({ status: xhr.status, text: typeof xhr.responseText === 'string' ? xhr.responseText : '' });
    xhr.onerror = () => reject(new Error('network'));
    xhr.onabort = () => reject(new Error('aborted'));
    xhr.send(form);
  });
