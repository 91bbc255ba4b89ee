import { describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { useThreadStore } from '../thread/threadStore';
import type { ConversationRow, MessageRecord } from '../types';
import { createAttachmentPath, fileKindOf, shouldCompress, type AttachmentPathEnv } from './attachmentPath';
import type { ScanResult } from './securityScanner';
import type { UploadRequest, UploadResponse } from './upload';
import type { TranscriptAnswer } from './transcribe';

const ME = '64a000000000000000000001';
const CHAT = 'c-100';

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

const safe: ScanResult = { isSafe: true, fileName: '', fileSize: 0, extension: '', threatType: 'none', details: '', scanDurationMs: 0 };

/** The real thread store, with a platform whose answers each test gives. */
function setup(over: Partial<AttachmentPathEnv> = {}) {
  setActivePinia(createPinia());
  const thread = useThreadStore();
  thread.configure({ orgId: () => 'org', userId: () => ME, now: () => 1_700_000_000 });
  const uploads: UploadRequest[] = [];
  const sends: URLSearchParams[] = [];
  const uploadAnswers: Array<ReturnType<typeof deferred<UploadResponse>>> = [];
  const revoked: string[] = [];
  let n = 0;
  const env: AttachmentPathEnv = {
    thread,
    scan: async () => safe,
    showBlocked: vi.fn(),
    compress: async (file) => {
      const out = new File([new Uint8Array(1000)], file.name.replace(/\.\w+$/, '.jpg'), { type: 'image/jpeg' });
      return { blob: out, file: out, previewUrl: 'blob:compressed', originalSize: file.size, compressedSize: 1000, compressionRatio: '99%', width: 1600, height: 1200 };
    },
    upload: (req, onProgress) => {
      uploads.push(req);
      onProgress(0.5);
      const d = deferred<UploadResponse>();
      uploadAnswers.push(d);
      return d.promise;
    },
    transcribe: async () => ({ ok: false, transcript: '', lang: '', error: '' }),
    fetch: (async (_url: string, init: RequestInit) => {
      sends.push(new URLSearchParams(String(init.body)));
      return new Response(JSON.stringify({ ok: true, mId: 'real-1' }));
    }) as unknown as typeof fetch,
    readDataUrl: async () => 'data:image/png;base64,AAAA',
    createObjectURL: () => `blob:local-${++n}`,
    revokeObjectURL: (u) => revoked.push(u),
    newTempId: () => `tmp-${String(++n).padStart(28, '0')}`,
    now: () => 1_700_000_100,
    userId: () => ME,
    t: (s) => s,
    touchRow: vi.fn(),
    log: { warn: () => undefined },
    ...over,
  };
  const path = createAttachmentPath(env);
  const bubbles = () => Object.values(thread.messagesOf(CHAT) ?? {});
  const only = (): MessageRecord => {
    expect(bubbles()).toHaveLength(1);
    return bubbles()[0];
  };
  const settle = () => new Promise((r) => setTimeout(r, 0));
  const answerUpload = async (res: UploadResponse) => {
    for (let i = 0; i < 20 && !uploadAnswers.length; i++) await settle();
    uploadAnswers.shift()!.resolve(res);
    await settle();
    await settle();
  };
  return { env, path, thread, uploads, sends, revoked, bubbles, only, settle, answerUpload };
}

const row: ConversationRow = { id: CHAT, c: 'tw', tc: '+15550001111' } as ConversationRow;
const photo = (size = 3_000_000, type = 'image/png', name = 'beach.png') => new File([new Uint8Array(size)], name, { type });

describe('which files are photos, audio or plain files', () => {
  it.each([
    [{ name: 'a.png', type: 'image/png' }, false, 'image'],
    [{ name: 'IMG.TIFF', type: '' }, false, 'image'],
    [{ name: 'a.png', type: 'application/octet-stream' }, false, 'file'],
    [{ name: 'song.opus', type: '' }, false, 'audio'],
    [{ name: 'rec', type: 'audio/webm' }, false, 'audio'],
    [{ name: 'voice.bin', type: 'application/octet-stream' }, true, 'audio'],
    [{ name: 'doc.pdf', type: 'application/pdf' }, false, 'file'],
    [{ name: '', type: '' }, false, null],
  ])('%o (voice note %s) → %s', (file, voice, kind) => {
    expect(fileKindOf(file, voice)).toBe(kind);
  });

  it.each([
    [{ size: 300_000, type: 'image/gif' }, true],
    [{ size: 100_000, type: 'image/gif' }, false],
    [{ size: 100_000, type: '' }, false],
    [{ size: 100_000, type: 'image/png' }, true],
  ])('%o compressed: %s', (file, yes) => {
    expect(shouldCompress(file)).toBe(yes);
  });
});

describe('sending a file', () => {
  it('a photo: bubble with its preview and progress, compressed upload, then the send with the media and the real id', async () => {
    const { path, only, uploads, sends, answerUpload, env, revoked } = setup();
    const done = path.sendFile(row, photo(), 'Here it is');
    await new Promise((r) => setTimeout(r, 0));
    const pending = only();
    expect(pending).toMatchObject({ b: 'Here it is', me: 'javascript:void(0)', st: 'sending', _progress: 0.5 });
    expect(String(pending.id)).toMatch(/^tmp-/);
    expect(uploads[0]).toMatchObject({ fileName: 'beach.jpg', fileType: 'image/jpeg', conversationId: CHAT, tempId: pending.id });
    await answerUpload({ status: 200, answer: { ok: true, me: '/clientfiles/uploads/1/beach.jpg', meta_type: 'image', h: { size: 1000 }, b: 'beach.jpg' } });
    await done;
    expect(only()).toMatchObject({ id: 'real-1', me: '/clientfiles/uploads/1/beach.jpg', b: 'Here it is', st: 'sent' });
    expect(only()._progress).toBeUndefined();
    expect(Object.fromEntries(sends[0])).toMatchObject({ id: pending.id, c: CHAT, b: 'Here it is', channel: 'tw', me: '/clientfiles/uploads/1/beach.jpg', meta_type: 'image', h: '{"size":1000}' });
    expect(env.touchRow).toHaveBeenCalledWith(row, 'Here it is', 1_700_000_100);
    expect(revoked).toContain('blob:compressed');
  });

  it('a small GIF is uploaded as it is, and without a caption the decoded upload text is shown and sent', async () => {
    const compress = vi.fn();
    const { path, only, uploads, sends, answerUpload, env } = setup({ compress });
    const gif = photo(100_000, 'image/gif', 'wave.gif');
    const done = path.sendFile(row, gif, '');
    await answerUpload({ status: 200, answer: { ok: true, me: '/u/wave.gif', meta_type: 'image', b: 'wave%20%E2%9C%93.gif' } });
    await done;
    expect(compress).not.toHaveBeenCalled();
    expect(uploads[0].file).toBe(gif);
    expect(only().b).toBe('wave ✓.gif');
    expect(sends[0].get('b')).toBe('wave ✓.gif');
    expect(env.touchRow).toHaveBeenCalledWith(row, 'wave ✓.gif', expect.any(Number));
  });

  it('a compression error uploads the original', async () => {
    const { path, uploads, answerUpload } = setup({ compress: async () => Promise.reject(new Error('Failed to load image for compression')) });
    const original = photo();
    const done = path.sendFile(row, original, '');
    await answerUpload({ status: 200, answer: { ok: true, me: '/u/x' } });
    await done;
    expect(uploads[0].file).toBe(original);
  });

  it('a file the scanner blocks shows the dialog and adds nothing', async () => {
    const blocked = { ...safe, isSafe: false, threatType: 'executable_payload' as const, details: 'Binary threat detected' };
    const { path, env, bubbles, uploads } = setup({ scan: async () => blocked });
    await path.sendFile(row, photo(10, 'image/jpeg', 'x.jpg'), '');
    expect(env.showBlocked).toHaveBeenCalledWith(blocked);
    expect(bubbles()).toHaveLength(0);
    expect(uploads).toHaveLength(0);
  });

  it('a document shows "Shared file:" with its name', async () => {
    const { path, only } = setup();
    void path.sendFile(row, new File(['%PDF'], 'price list.pdf', { type: 'application/pdf' }), '');
    await new Promise((r) => setTimeout(r, 0));
    expect(only().b).toBe('Shared file: price list.pdf');
  });

  it.each([
    ['413', { status: 413, answer: { ok: false } }, 'Failed to upload beach.png. Error: File too large (25MB max)'],
    ['no answer', { status: 0, answer: null }, 'Failed to upload beach.png. Error: Session/Authentication/Upload error. Please refresh the page and try again.'],
    ['500', { status: 500, answer: null }, 'Failed to upload beach.png. Error: 500'],
    ['200 without ok', { status: 200, answer: { stored: true } }, 'Failed to upload beach.png. Error: The platform did not accept the file'],
  ])('an upload answered %s turns the bubble into a failure with Retry, and nothing is sent', async (_label, response, shown) => {
    const { path, only, sends, answerUpload } = setup();
    const done = path.sendFile(row, photo(), 'caption kept');
    await answerUpload(response as UploadResponse);
    await done;
    expect(only()).toMatchObject({ b: shown, st: 'failed', _retry: 'upload' });
    expect(only().me).toBeUndefined();
    expect(sends).toHaveLength(0);
  });

  it('Retry sends the kept file and caption again; Discard lets it go', async () => {
    const { path, only, uploads, sends, answerUpload } = setup();
    const file = photo();
    const done = path.sendFile(row, file, 'second try');
    await answerUpload({ status: 413, answer: null });
    await done;
    const failedId = String(only().id);
    expect(path.retry(CHAT, failedId)).toBe(true);
    await answerUpload({ status: 200, answer: { ok: true, me: '/u/beach.jpg', meta_type: 'image' } });
    expect(uploads).toHaveLength(2);
    expect(only()).toMatchObject({ id: 'real-1', b: 'second try', st: 'sent' });
    expect(sends[0].get('b')).toBe('second try');
    expect(path.retry(CHAT, failedId)).toBe(false);
  });

  it('a voice note: audio bubble transcribing at once, the transcript landing by temporary id, and the voice-note mark sent', async () => {
    const transcript = deferred<TranscriptAnswer>();
    const transcribe = vi.fn(() => transcript.promise);
    const { path, only, uploads, sends, answerUpload, revoked } = setup({ transcribe });
    const note = new File([new Uint8Array(2000)], 'voice-note-1.webm', { type: 'audio/webm' });
    const done = path.sendFile(row, note, '', { isVoiceNote: true, previewUrl: 'blob:recorder' });
    await new Promise((r) => setTimeout(r, 0));
    expect(only()).toMatchObject({ meta_type: 'audio_note', tr_status: 'transcribing', me: 'blob:recorder' });
    expect(transcribe).toHaveBeenCalledWith(note, 'voice-note-1.webm');
    transcript.resolve({ ok: true, transcript: '  Call me back  ', lang: 'en', error: '' });
    await new Promise((r) => setTimeout(r, 0));
    expect(only()).toMatchObject({ tr: 'Call me back', tr_status: 'done', tr_lang: 'en' });
    expect(uploads[0].isVoiceNote).toBe(true);
    await answerUpload({ status: 200, answer: { ok: true, me: '/u/voice.webm', meta_type: 'audio_note' } });
    await done;
    expect(sends[0].get('is_voice_note')).toBe('1');
    expect(only()).toMatchObject({ id: 'real-1', me: '/u/voice.webm', tr: 'Call me back' });
    expect(revoked).toContain('blob:recorder');
  });

  it('nothing is sent for the assistant conversation', async () => {
    const { path, sends, answerUpload } = setup();
    const done = path.sendFile({ id: 'ai', c: 'ai' } as ConversationRow, photo(10, 'image/jpeg', 'a.jpg'), '');
    await answerUpload({ status: 200, answer: { ok: true, me: '/u/a.jpg' } });
    await done;
    expect(sends).toHaveLength(0);
  });
});
