// Recording a voice note in the browser: the microphone with echo
// cancellation, noise suppression and automatic gain, MediaRecorder in the
// first format the browser supports with 250 ms chunks, a level from a
// frequency analyser, and a stop at the maximum duration. The recording is
// put together only after the recorder's "stop" event, so its last chunk is
// in it. Microphone and analyser are released on every way out.

/** Formats for a voice note that is sent, best first. */
export const VOICE_NOTE_FORMATS = ['audio/mp4', 'audio/aac', 'audio/m4a', 'audio/webm;codecs=opus', 'audio/webm', 'audio/ogg'];
/** Formats for a recording that is only transcribed. */
export const TRANSCRIBER_FORMATS = ['audio/webm;codecs=opus', 'audio/webm', 'audio/mp4', 'audio/aac', 'audio/ogg'];

export const CHUNK_MS = 250;
export const MAX_DURATION_SECONDS = 120;
export const MIC_CONSTRAINTS: MediaStreamConstraints = { audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true } };

/** The first format the browser can record, or '' to let it choose. */
export function pickFormat(formats: readonly string[], isTypeSupported: (type: string) => boolean): string {
  for (const f of formats) {
    try {
      if (isTypeSupported(f)) return f;
    } catch {
      // An unknown type may throw instead of answering false.
    }
  }
  return '';
}

/** The file extension of a recording: mp4, m4a (AAC, M4A), ogg, else webm. */
export function extensionForFormat(mime: string): string {
  const m = mime.toLowerCase();
  if (m.startsWith('audio/mp4')) return 'mp4';
  if (m.includes('aac') || m.includes('m4a')) return 'm4a';
  if (m.includes('ogg')) return 'ogg';
  return 'webm';
}

/** "m:ss". */
export function formatDuration(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

export interface Recording {
  blob: Blob;
  mimeType: string;
  /** Whole seconds, at least 1. */
  duration: number;
}

/** The browser's media, replaceable in tests. */
export interface MediaDeps {
  getUserMedia(c: MediaStreamConstraints): Promise<MediaStream>;
  MediaRecorder: { new (stream: MediaStream, opts?: MediaRecorderOptions): MediaRecorder; isTypeSupported(t: string): boolean };
  /** An analyser on the stream (FFT size 64) and its release; null where audio analysis is missing. */
  analyser(stream: MediaStream): { read(): number; close(): void } | null;
  now(): number;
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

export const browserMedia = (): MediaDeps => ({
  getUserMedia: (c) => navigator.mediaDevices.getUserMedia(c),
  MediaRecorder: globalThis.MediaRecorder,
  analyser(stream) {
    const Ctx = globalThis.AudioContext ?? (globalThis as unknown as { webkitAudioContext?: typeof AudioContext }).webkitAudioContext;
    if (!Ctx) return null;
    const ctx = new Ctx();
    const source = ctx.createMediaStreamSource(stream);
    const node = ctx.createAnalyser();
    node.fftSize = 64;
    source.connect(node);
    const data = new Uint8Array(node.frequencyBinCount);
    return {
      read() {
        node.getByteFrequencyData(data);
        let sum = 0;
        for (const v of data) sum += v;
        return data.length ? sum / data.length / 255 : 0;
      },
      close() {
        source.disconnect();
        void ctx.close().catch(() => undefined);
      },
    };
  },
  now: () => Date.now(),
  setInterval: (fn, ms) => setInterval(fn, ms),
  clearInterval: (h) => clearInterval(h as ReturnType<typeof setInterval>),
});

export interface RecorderOptions {
  formats?: readonly string[];
  maxDurationSeconds?: number;
  /** Every tick: seconds so far and the level (0 to 1). */
  onTick?(seconds: number, level: number): void;
  /** The maximum duration was reached; the recording is stopping. */
  onLimit?(): void;
}

export function createVoiceRecorder(deps: MediaDeps, opts: RecorderOptions = {}) {
  const max = opts.maxDurationSeconds ?? MAX_DURATION_SECONDS;
  let stream: MediaStream | null = null;
  let recorder: MediaRecorder | null = null;
  let meter: ReturnType<MediaDeps['analyser']> = null;
  let ticker: unknown = null;
  let startedAt = 0;
  let stopping: Promise<Recording> | null = null;
  const chunks: Blob[] = [];

  function release(): void {
    if (ticker !== null) deps.clearInterval(ticker);
    ticker = null;
    meter?.close();
    meter = null;
    for (const t of stream?.getTracks() ?? []) t.stop();
    stream = null;
  }

  /** Asks for the microphone and starts recording; throws when the microphone cannot be had. */
  async function start(): Promise<void> {
    stream = await deps.getUserMedia(MIC_CONSTRAINTS);
    try {
      const mimeType = pickFormat(opts.formats ?? VOICE_NOTE_FORMATS, (t) => deps.MediaRecorder.isTypeSupported(t));
      recorder = new deps.MediaRecorder(stream, mimeType ? { mimeType } : undefined);
      recorder.ondataavailable = (e) => {
        if (e.data && e.data.size > 0) chunks.push(e.data);
      };
      try {
        meter = deps.analyser(stream);
      } catch {
        meter = null; // The level display is a nicety; recording goes on without it.
      }
      recorder.start(CHUNK_MS);
      startedAt = deps.now();
      ticker = deps.setInterval(() => {
        const seconds = (deps.now() - startedAt) / 1000;
        opts.onTick?.(seconds, meter?.read() ?? 0);
        if (seconds >= max && !stopping) {
          opts.onLimit?.();
          void stop();
        }
      }, 100);
    } catch (err) {
      release();
      throw err;
    }
  }

  /** Stops recording; resolves once the recorder has handed over its last chunk. */
  function stop(): Promise<Recording> {
    if (stopping) return stopping;
    const rec = recorder;
    const duration = Math.max(1, Math.round((deps.now() - startedAt) / 1000));
    stopping = new Promise<Recording>((resolve, reject) => {
      if (!rec || rec.state === 'inactive') {
        release();
        reject(new Error('Not recording'));
        return;
      }
      rec.onstop = () => {
        const mimeType = rec.mimeType || chunks[0]?.type || 'audio/webm';
        release();
        resolve({ blob: new Blob(chunks, { type: mimeType }), mimeType, duration: Math.min(duration, Math.max(1, max)) });
      };
      rec.onerror = () => {
        release();
        reject(new Error('Recording failed'));
      };
      rec.stop();
    });
    return stopping;
  }

  /** Leaves without a recording (cancel, close): everything is released. */
  function cancel(): void {
    if (recorder && recorder.state !== 'inactive') {
      recorder.onstop = null;
      try {
        recorder.stop();
      } catch {
        // Already stopped.
      }
    }
    release();
  }

  const isHolding = () => stream !== null;
  return { start, stop, cancel, isHolding };
}

/** The file of a sent voice note: "voice-note-" + milliseconds + "." + extension. */
export function voiceNoteFile(rec: Recording, nowMs: number): File {
  const type = rec.mimeType.split(';')[0] || 'audio/webm';
  return new File([rec.blob], `voice-note-${nowMs}.${extensionForFormat(rec.mimeType)}`, { type });
}
