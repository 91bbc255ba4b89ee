// Reading a streamed assistant answer: lines "data: " + JSON, arriving in
// chunks that may cut a line (or a character) anywhere.

export interface StreamEvent {
  /** The text this line adds (`delta`, else `chunk`), '' when none. */
  text: string;
  /** The whole parsed line. */
  data: Record<string, unknown>;
}

function parseLine(line: string): StreamEvent | null {
  const trimmed = line.replace(/\r$/, '');
  if (!trimmed.startsWith('data:')) return null;
  const payload = trimmed.slice(5).trim();
  if (!payload || payload === '[DONE]') return null;
  let data: unknown;
  try {
    data = JSON.parse(payload);
  } catch {
    console.log('assistant stream: skipped a line that is not JSON');
    return null;
  }
  if (typeof data !== 'object' || data === null || Array.isArray(data)) return null;
  const rec = data as Record<string, unknown>;
  const text = typeof rec.delta === 'string' ? rec.delta : typeof rec.chunk === 'string' ? rec.chunk : '';
  return { text, data: rec };
}

/**
 * A line splitter over decoded text: `push` takes the next piece and returns
 * the events of the lines it completed; `end` returns the last line's.
 */
export function createLineParser() {
  let partial = '';
  return {
    push(piece: string): StreamEvent[] {
      partial += piece;
      const lines = partial.split('\n');
      partial = lines.pop() ?? '';
      return lines.map(parseLine).filter((e): e is StreamEvent => e !== null);
    },
    end(): StreamEvent[] {
      const rest = partial;
      partial = '';
      const e = parseLine(rest);
      return e ? [e] : [];
    },
  };
}

/** Reads a body as it arrives and calls `onEvent` for every data line. */
export async function readEventStream(body: ReadableStream<Uint8Array>, onEvent: (e: StreamEvent) => void): Promise<void> {
  const reader = body.getReader();
  const decoder = new TextDecoder();
  const parser = createLineParser();
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      for (const e of parser.push(decoder.decode(value, { stream: true }))) onEvent(e);
    }
    for (const e of parser.push(decoder.decode())) onEvent(e);
    for (const e of parser.end()) onEvent(e);
  } finally {
    reader.releaseLock();
  }
}
