import { describe, expect, it } from 'vitest';
import { decodeUploadText, readUploadResponse, uploadFile, NO_ANSWER_TEXT, TOO_LARGE_TEXT } from './upload';

describe('the upload answer', () => {
  it.each([
    ['200 with ok', 200, { ok: true, me: '/clientfiles/u/a.png', meta_type: 'image', h: { size: 3 }, b: 'a%20b.png' }, { ok: true, me: '/clientfiles/u/a.png', metaType: 'image', text: 'a b.png' }],
    ['413', 413, null, { ok: false, reason: TOO_LARGE_TEXT }],
    ['no answer', 0, null, { ok: false, reason: NO_ANSWER_TEXT }],
    ['500', 500, { ok: false, err: 'disk full' }, { ok: false, reason: '500' }],
    ['200 without ok', 200, { stored: true }, { ok: false, reason: 'The platform did not accept the file' }],
    ['200 with ok false and a reason', 200, { ok: false, err: 'Virus found' }, { ok: false, reason: 'Virus found' }],
  ])('%s', (_label, status, answer, outcome) => {
    expect(readUploadResponse({ status, answer })).toMatchObject(outcome);
  });

  it.each([
    ['caf%C3%A9.pdf', 'café.pdf'],
    ['100%', '100%'],
    ['50% off %E2%9C%93', '50% off %E2%9C%93'],
    [undefined, ''],
    ['plain', 'plain'],
  ])('%s decodes to %s without throwing', (raw, shown) => {
    expect(decodeUploadText(raw)).toBe(shown);
  });
});

// An XMLHttpRequest stand-in that records the request and answers as told.
function fakeXhr(answer: { status: number; body?: string } | 'network') {
  const sent: { method?: string; url?: string; headers: Record<string, string>; body?: FormData } = { headers: {} };
  class Fake {
    status = 0;
    responseText = '';
    upload: { onprogress: ((e: ProgressEvent) => void) | null } = { onprogress: null };
    onload: (() => void) | null = null;
    onerror: (() => void) | null = null;
    onabort: (() => void) | null = null;
    ontimeout: (() => void) | null = null;
    open(method: string, url: string) {
      Object.assign(sent, { method, url });
    }
    setRequestHeader(k: string, v: string) {
      // A header value must be a byte string: the browser throws on anything else.
      if (/[^\x20-\x7e]/.test(v)) throw new TypeError('invalid header value');
      sent.headers[k] = v;
    }
    send(body: FormData) {
      sent.body = body;
      this.upload.onprogress?.({ lengthComputable: true, loaded: 50, total: 200 } as ProgressEvent);
      this.upload.onprogress?.({ lengthComputable: true, loaded: 200, total: 200 } as ProgressEvent);
      if (answer === 'network') this.onerror?.();
      else {
        this.status = answer.status;
        this.responseText = answer.body ?? '';
        this.onload?.();
      }
    }
  }
  return { Xhr: Fake as unknown as typeof XMLHttpRequest, sent };
}

describe('uploadFile', () => {
  it('posts the fields with the file name URL-encoded in X_FILENAME, and reports progress', async () => {
    const { Xhr, sent } = fakeXhr({ status: 200, body: '{"ok":true,"me":"/x"}' });
    const shares: number[] = [];
    const name = 'Отчёт 📎 #1.pdf';
    const res = await uploadFile(
      { file: new File(['%PDF'], name), fileName: name, fileType: 'application/pdf', conversationId: 'c1', tempId: 'tmp-1', isVoiceNote: true },
      (s) => shares.push(s),
      Xhr,
    );
    expect(res).toEqual({ status: 200, answer: { ok: true, me: '/x' } });
    expect(sent).toMatchObject({ method: 'POST', url: '/upload-convo/' });
    expect(decodeURIComponent(sent.headers.X_FILENAME)).toBe(name);
    const form = sent.body!;
    expect([form.get('filetype'), form.get('convoid'), form.get('tempmessageid'), form.get('is_voice_note')]).toEqual(['application/pdf', 'c1', 'tmp-1', '1']);
    expect((form.get('file') as File).name).toBe(name);
    expect(shares).toEqual([0.25, 1]);
  });

  it('resolves a broken connection as status 0 and an unreadable body as no answer', async () => {
    expect(await uploadFile({ file: new Blob(['x']), fileName: 'a', fileType: '', conversationId: 'c', tempId: 't' }, () => undefined, fakeXhr('network').Xhr)).toEqual({ status: 0, answer: null });
    expect(await uploadFile({ file: new Blob(['x']), fileName: 'a', fileType: '', conversationId: 'c', tempId: 't' }, () => undefined, fakeXhr({ status: 502, body: '<html>' }).Xhr)).toEqual({ status: 502, answer: null });
  });
});
