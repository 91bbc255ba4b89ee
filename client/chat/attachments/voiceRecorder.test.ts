import { describe, expect, it } from 'vitest';
import { createVoiceRecorder, extensionForFormat, formatDuration, pickFormat, voiceNoteFile, MIC_CONSTRAINTS, TRANSCRIBER_FORMATS, VOICE_NOTE_FORMATS, type MediaDeps } from './voiceRecorder';

describe('recording formats', () => {
  it.each([
    [['audio/webm;codecs=opus', 'audio/webm', 'audio/ogg'], VOICE_NOTE_FORMATS, 'audio/webm;codecs=opus'],
    [['audio/mp4', 'audio/webm'], VOICE_NOTE_FORMATS, 'audio/mp4'],
    [['audio/mp4', 'audio/webm'], TRANSCRIBER_FORMATS, 'audio/webm'],
    [[], VOICE_NOTE_FORMATS, ''],
  ])('supported %o from %o → %s', (supported, prefs, picked) => {
    expect(pickFormat(prefs, (t) => supported.includes(t))).toBe(picked);
  });

  it.each([
    ['audio/mp4', 'mp4'],
    ['audio/aac', 'm4a'],
    ['audio/m4a', 'm4a'],
    ['audio/ogg;codecs=opus', 'ogg'],
    ['audio/webm;codecs=opus', 'webm'],
    ['', 'webm'],
  ])('%s is saved as .%s', (mime, ext) => {
    expect(extensionForFormat(mime)).toBe(ext);
  });

  it('names the file and counts the time', () => {
    const f = voiceNoteFile({ blob: new Blob(['x']), mimeType: 'audio/webm;codecs=opus', duration: 2 }, 1700000000123);
    expect([f.name, f.type]).toEqual(['voice-note-1700000000123.webm', 'audio/webm']);
    expect([formatDuration(0), formatDuration(65.9), formatDuration(120)]).toEqual(['0:00', '1:05', '2:00']);
  });
});

// A microphone, recorder and clock under the test's control.
function fakeMedia(supported = ['audio/webm']) {
  const log: string[] = [];
  let now = 0;
  const ticks: Array<() => void> = [];
  class Recorder {
    static isTypeSupported = (t: string) => supported.includes(t);
    state = 'inactive';
    mimeType: string;
    ondataavailable: ((e: { data: Blob }) => void) | null = null;
    onstop: (() => void) | null = null;
    onerror: (() => void) | null = null;
    constructor(_s: unknown, o?: { mimeType?: string }) {
      this.mimeType = o?.mimeType ?? '';
      log.push(`recorder ${this.mimeType}`);
    }
    start(chunk: number) {
      this.state = 'recording';
      log.push(`start ${chunk}`);
      this.ondataavailable?.({ data: new Blob(['aa']) });
    }
    stop() {
      this.state = 'inactive';
      // As in browsers: the last chunk arrives, then the stop event, both later.
      setTimeout(() => {
        this.ondataavailable?.({ data: new Blob(['last']) });
        this.onstop?.();
      }, 0);
    }
  }
  const deps: MediaDeps = {
    getUserMedia: async (c) => {
      log.push(`mic ${JSON.stringify(c)}`);
      return { getTracks: () => [{ stop: () => log.push('track stopped') }] } as unknown as MediaStream;
    },
    MediaRecorder: Recorder as unknown as MediaDeps['MediaRecorder'],
    analyser: () => ({ read: () => 0.5, close: () => log.push('analyser closed') }),
    now: () => now,
    setInterval: (fn) => (ticks.push(fn), ticks.length),
    clearInterval: () => log.push('ticker cleared'),
  };
  return { deps, log, advance: (ms: number) => ((now += ms), ticks.forEach((t) => t())) };
}

describe('the voice recorder', () => {
  it('records with the microphone settings in 250 ms chunks and keeps the last chunk after stop', async () => {
    const { deps, log, advance } = fakeMedia();
    const rec = createVoiceRecorder(deps);
    await rec.start();
    advance(2000);
    const out = await rec.stop();
    expect(log.slice(0, 3)).toEqual([`mic ${JSON.stringify(MIC_CONSTRAINTS)}`, 'recorder audio/webm', 'start 250']);
    expect(await out.blob.text()).toBe('aalast');
    expect(out.duration).toBe(2);
    expect(log).toEqual(expect.arrayContaining(['ticker cleared', 'analyser closed', 'track stopped']));
    expect(rec.isHolding()).toBe(false);
  });

  it('stops by itself at the maximum duration', async () => {
    const { deps, advance } = fakeMedia();
    let limited = 0;
    const rec = createVoiceRecorder(deps, { maxDurationSeconds: 120, onLimit: () => limited++ });
    await rec.start();
    advance(119_000);
    expect(limited).toBe(0);
    advance(1_000);
    advance(100);
    expect(limited).toBe(1);
    expect((await rec.stop()).duration).toBe(120);
  });

  it('cancelling releases the microphone and the analyser', async () => {
    const { deps, log } = fakeMedia();
    const rec = createVoiceRecorder(deps);
    await rec.start();
    rec.cancel();
    expect(log).toEqual(expect.arrayContaining(['analyser closed', 'track stopped', 'ticker cleared']));
    expect(rec.isHolding()).toBe(false);
  });

  it('a refused microphone throws its error and holds nothing', async () => {
    const { deps } = fakeMedia();
    deps.getUserMedia = () => Promise.reject(new DOMException('Permission denied', 'NotAllowedError'));
    const rec = createVoiceRecorder(deps);
    await expect(rec.start()).rejects.toThrow('Permission denied');
    expect(rec.isHolding()).toBe(false);
  });
});
