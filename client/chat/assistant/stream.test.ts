import { describe, expect, it, vi } from 'vitest';
import { createLineParser, readEventStream } from './stream';

function bodyOf(pieces: Uint8Array[]): ReadableStream<Uint8Array> {
  return new ReadableStream({
    start(c) {
      for (const p of pieces) c.enqueue(p);
      c.close();
    },
  });
}

async function textOf(pieces: Uint8Array[]) {
  let out = '';
  const events: Record<string, unknown>[] = [];
  await readEventStream(bodyOf(pieces), (e) => {
    out += e.text;
    events.push(e.data);
  });
  return { out, events };
}

const bytes = (s: string) => new TextEncoder().encode(s);

describe('stream reading', () => {
  it('keeps a line cut between chunks, and an emoji cut inside its bytes', async () => {
    const whole = bytes('data: {"delta":"Hi 🙂"}\ndata: {"chunk":" there"}\n');
    const emojiAt = whole.indexOf(0xf0);
    const pieces = [whole.slice(0, 10), whole.slice(10, emojiAt + 2), whole.slice(emojiAt + 2)];
    expect((await textOf(pieces)).out).toBe('Hi 🙂 there');
  });

  it.each([
    ['a data line that is not JSON', 'data: {"delta": "bro\ndata: {"delta":"ok"}\n', 'ok'],
    ['lines of other kinds and [DONE]', ': ping\nevent: x\ndata: [DONE]\ndata: {"delta":"ok"}\n', 'ok'],
    ['CRLF endings', 'data: {"delta":"a"}\r\ndata: {"delta":"b"}\r\n', 'ab'],
    ['a last line without its newline', 'data: {"delta":"a"}\ndata: {"delta":"b"}', 'ab'],
    ['a JSON value that is not an object', 'data: 42\ndata: "x"\ndata: {"delta":"ok"}\n', 'ok'],
    ['delta preferred to chunk', 'data: {"delta":"d","chunk":"c"}\n', 'd'],
  ])('skips or reads %s', async (_, body, expected) => {
    expect((await textOf([bytes(body)])).out).toBe(expected);
  });

  it('hands over lines without text too (the final done with its reply)', async () => {
    const { events } = await textOf([bytes('data: {"chunk":"a"}\ndata: {"done":true,"reply":"all"}\n')]);
    expect(events.at(-1)).toEqual({ done: true, reply: 'all' });
  });

  it('survives a thousand random bodies cut at random places', async () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    let seed = 7;
    const rnd = () => ((seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31);
    const alphabet = ['data: ', '{', '}', '"delta"', ':', '"', '\n', '\r', 'é', '🙂', '\\', 'null', '[', ']', ' '];
    for (let i = 0; i < 1000; i++) {
      let s = '';
      for (let j = 0, n = Math.floor(rnd() * 40); j < n; j++) s += alphabet[Math.floor(rnd() * alphabet.length)];
      const b = bytes(s);
      const cut = Math.floor(rnd() * (b.length + 1));
      const { out } = await textOf([b.slice(0, cut), b.slice(cut)]);
      expect(typeof out).toBe('string');
    }
    log.mockRestore();
  });

  it('parses line by line with a parser fed by hand', () => {
    const p = createLineParser();
    expect(p.push('data: {"del')).toEqual([]);
    expect(p.push('ta":"x"}\ndata: {"delta":"y"}').map((e) => e.text)).toEqual(['x']);
    expect(p.end().map((e) => e.text)).toEqual(['y']);
  });
});
