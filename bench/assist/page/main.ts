// The assistant benchmark's page.
//
// `__bench.stream('panel' | 'floor')`: an answer of CHUNKS streamed lines, one
// line per task as the reader asks for it, read either by the client's
// assistant panel (`ChatAiAssistant` through its gateway, the fetch answering
// "/proc2/chat-ai" with the stream) or by a floor that decodes the same lines
// and appends each chunk to one text node. Resolves with the milliseconds
// from the first byte to the last text painted, and the longest stretch the
// main thread was busy meanwhile.
//
// `__bench.compress('client' | 'floor')`: a 12-megapixel photo made once in
// the page, shrunk by the client's `compressImage`, or by a floor doing one
// decode, one drawing at 1600 px and one encode at 0.82, with the longest task
// the browser reports meanwhile.

import { createApp, h, ref } from 'vue';
import { Notify, Quasar } from 'quasar';
import { createPinia } from 'pinia';
import '@quasar/extras/material-icons/material-icons.css';
import 'quasar/src/css/index.sass';

import { i18nPlugin } from '../../../client/core/i18n/plugin';
import ChatAiAssistant from '../../../client/chat/assistant/ChatAiAssistant.vue';
import { compressImage, fitWithin } from '../../../client/chat/attachments/compressImage';

const CHUNKS = Number(new URLSearchParams(location.search).get('chunks') || 2000);

// ---- the answer ---------------------------------------------------------------------

const WORDS = ['the', 'appointment', 'is', 'confirmed', 'for', 'Thursday', 'and', 'we', 'will', 'send', 'a', 'reminder', 'before', 'your', 'visit', 'with', 'directions', 'parking', 'details', 'price'];

/** The chunks of a realistic answer: words, sentences, paragraphs, a short list and a reply card at the end. */
function answerChunks(n: number): string[] {
  const out: string[] = [];
  const replyFrom = n - 40;
  for (let i = 0; i < n; i++) {
    if (i === replyFrom) out.push('\n\n<reply>');
    else if (i === n - 1) out.push('</reply>');
    else if (i > 0 && i % 150 === 0) out.push('\n\n- ');
    else if (i > 0 && i % 60 === 0) out.push('.\n\n**Next:** ');
    else if (i % 14 === 13) out.push(`${WORDS[i % WORDS.length]}. `);
    else out.push(`${WORDS[(i * 7) % WORDS.length]} `);
  }
  return out;
}
const chunks = answerChunks(CHUNKS);
const finalText = chunks.join('');

// ---- one task after another ------------------------------------------------------------

const channel = new MessageChannel();
const waiting: Array<() => void> = [];
channel.port1.onmessage = () => waiting.shift()?.();
const nextTask = () =>
  new Promise<void>((r) => {
    waiting.push(r);
    channel.port2.postMessage(0);
  });
const painted = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));

/**
 * The answer as the platform streams it: one "data:" line per task, when the
 * reader asks. Notes the first byte, and the longest stretch the main thread
 * was busy: a chunk's own task (its reading and whatever the reader does with
 * it before asking for the next), or the other tasks (drawing) that ran
 * before the next chunk's task could start.
 */
function answerStream(stats: { firstByte: number; longest: number }): ReadableStream<Uint8Array> {
  const enc = new TextEncoder();
  let i = 0;
  let taskStart = 0;
  return new ReadableStream<Uint8Array>(
    {
      async pull(ctl) {
        const asked = performance.now();
        if (taskStart) stats.longest = Math.max(stats.longest, asked - taskStart);
        await nextTask();
        taskStart = performance.now();
        if (i > 0) stats.longest = Math.max(stats.longest, taskStart - asked);
        if (i === 0) stats.firstByte = taskStart;
        if (i < chunks.length) ctl.enqueue(enc.encode(`data: ${JSON.stringify({ chunk: chunks[i++] })}\n\n`));
        else {
          ctl.enqueue(enc.encode(`data: ${JSON.stringify({ done: true })}\n\n`));
          ctl.close();
        }
      },
    },
    { highWaterMark: 0 },
  );
}

// ---- the panel and the floor --------------------------------------------------------------

let pendingStream: ReadableStream<Uint8Array> | null = null;
const realFetch = window.fetch.bind(window);
window.fetch = async (input: RequestInfo | URL, init?: RequestInit) => {
  if (String(input).includes('/proc2/chat-ai') && pendingStream) {
    const body = pendingStream;
    pendingStream = null;
    return new Response(body, { status: 200, headers: { 'Content-Type': 'text/event-stream' } });
  }
  return realFetch(input, init);
};

type PanelApi = { queryAI(text: string): Promise<void>; clearAiHistory(): void };
const panel = ref<PanelApi | null>(null);
const app = createApp({ setup: () => () => h(ChatAiAssistant, { ref: panel, chatId: 'bench', chat: { id: 'bench', c: 'tw', n: 'Ana Ruiz' }, messages: [] }) });
app.use(Quasar, { plugins: { Notify } });
app.use(createPinia());
app.use(i18nPlugin);
app.mount('#panel');

const floorEl = document.getElementById('floor')!;

async function streamPanel(): Promise<{ ms: number; longest: number; ok: boolean }> {
  panel.value!.clearAiHistory();
  await painted();
  const stats = { firstByte: 0, longest: 0 };
  pendingStream = answerStream(stats);
  await panel.value!.queryAI('Summarize this chat');
  await painted();
  const ms = performance.now() - stats.firstByte;
  const longest = stats.longest;
  const answer = document.querySelector('#panel [data-testid="ai-answer"]');
  const card = answer?.querySelector('[data-testid="ai-reply-text"]')?.textContent ?? '';
  const ok = card.trim() === finalText.slice(finalText.indexOf('<reply>') + 7, finalText.indexOf('</reply>')).trim() && !!answer?.textContent?.includes('Next:');
  return { ms, longest, ok };
}

async function streamFloor(): Promise<{ ms: number; longest: number; ok: boolean }> {
  floorEl.textContent = '';
  const node = document.createTextNode('');
  floorEl.appendChild(node);
  await painted();
  const stats = { firstByte: 0, longest: 0 };
  const reader = answerStream(stats).getReader();
  const decoder = new TextDecoder();
  let buf = '';
  for (;;) {
    const { value, done } = await reader.read();
    if (done) break;
    buf += decoder.decode(value, { stream: true });
    let nl: number;
    while ((nl = buf.indexOf('\n')) >= 0) {
      const line = buf.slice(0, nl);
      buf = buf.slice(nl + 1);
      if (!line.startsWith('data: ')) continue;
      const chunk = (JSON.parse(line.slice(6)) as { chunk?: string }).chunk;
      if (chunk) node.appendData(chunk);
    }
  }
  await painted();
  const ms = performance.now() - stats.firstByte;
  return { ms, longest: stats.longest, ok: node.data === finalText };
}

// ---- compression ----------------------------------------------------------------------------

let photo: File | null = null;

/** A 4000 × 3000 photo-like picture (gradients, shapes, fine grain) as a JPEG, made once. */
async function makePhoto(): Promise<File> {
  if (photo) return photo;
  const c = document.createElement('canvas');
  c.width = 4000;
  c.height = 3000;
  const ctx = c.getContext('2d')!;
  const g = ctx.createLinearGradient(0, 0, 4000, 3000);
  g.addColorStop(0, '#87a9c9');
  g.addColorStop(0.5, '#e9d8a6');
  g.addColorStop(1, '#3d5a40');
  ctx.fillStyle = g;
  ctx.fillRect(0, 0, 4000, 3000);
  let seed = 11;
  const rnd = () => ((seed = (seed * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff);
  for (let k = 0; k < 400; k++) {
    ctx.fillStyle = `hsla(${Math.floor(rnd() * 360)}, 45%, ${30 + Math.floor(rnd() * 40)}%, 0.6)`;
    ctx.beginPath();
    ctx.arc(rnd() * 4000, rnd() * 3000, 20 + rnd() * 220, 0, Math.PI * 2);
    ctx.fill();
  }
  // Sensor grain: small noise over the whole picture.
  const img = ctx.getImageData(0, 0, 4000, 3000);
  for (let i = 0; i < img.data.length; i += 4) {
    const n = (rnd() - 0.5) * 18;
    img.data[i] += n;
    img.data[i + 1] += n;
    img.data[i + 2] += n;
  }
  ctx.putImageData(img, 0, 0);
  const blob = await new Promise<Blob>((r) => c.toBlob((b) => r(b!), 'image/jpeg', 0.92));
  photo = new File([blob], 'photo.jpg', { type: 'image/jpeg' });
  return photo;
}

async function compressFloor(file: File): Promise<Blob> {
  const bmp = await createImageBitmap(file);
  const { width, height } = fitWithin(bmp.width, bmp.height, 1600);
  const c = document.createElement('canvas');
  c.width = width;
  c.height = height;
  const ctx = c.getContext('2d', { alpha: false })!;
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = 'high';
  ctx.drawImage(bmp, 0, 0, width, height);
  bmp.close();
  return new Promise<Blob>((r) => c.toBlob((b) => r(b!), 'image/jpeg', 0.82));
}

async function compress(which: 'client' | 'floor'): Promise<{ ms: number; longest: number; bytes: number; inputBytes: number }> {
  const file = await makePhoto();
  await painted();
  // Tasks of 50 ms and more, as the browser reports them (drawing a 12-megapixel picture is one).
  let longest = 0;
  const observer = new PerformanceObserver((list) => {
    for (const e of list.getEntries()) longest = Math.max(longest, e.duration);
  });
  observer.observe({ type: 'longtask' });
  const t0 = performance.now();
  let bytes: number;
  if (which === 'client') {
    const r = await compressImage(file);
    URL.revokeObjectURL(r.previewUrl);
    bytes = r.compressedSize;
  } else {
    bytes = (await compressFloor(file)).size;
  }
  const ms = performance.now() - t0;
  await painted();
  for (const e of observer.takeRecords()) longest = Math.max(longest, e.duration);
  observer.disconnect();
  return { ms, longest, bytes, inputBytes: file.size };
}

Object.assign(window, {
  __bench: {
    stream: (which: 'panel' | 'floor') => (which === 'panel' ? streamPanel() : streamFloor()),
    compress,
    chunks: CHUNKS,
  },
});
