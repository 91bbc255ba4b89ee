import { describe, expect, it, vi } from 'vitest';
import type { ConversationRow, MessageRecord } from '../types';
import { createLanguageDetection, newestInboundText, type LanguageDetectionDeps } from './conversationLanguage';

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function setup(answer: (text: string) => Promise<string> = async () => '') {
  let selected = '';
  const stored: Array<[string, string]> = [];
  const detect = vi.fn((t: string) => answer(t));
  const deps: LanguageDetectionDeps = {
    userLang: () => 'en',
    selectedId: () => selected,
    orgId: () => 'org1',
    detect,
    storeRowLang: (row, lang) => {
      row.lang = lang;
      stored.push([String(row.id), lang]);
    },
  };
  const d = createLanguageDetection(deps);
  const show = (row: ConversationRow, messages: MessageRecord[]) => {
    selected = String(row.id);
    d.evaluate(row, messages);
  };
  return { d, detect, stored, show };
}

const inbound = (id: string, b: string): MessageRecord => ({ id, b, d: 1 });
const flush = () => new Promise((r) => setTimeout(r, 0));

describe('newestInboundText', () => {
  it.each([
    ['the newest customer text', [inbound('1', 'hola'), inbound('2', 'gracias')], { id: '2', text: 'gracias' }],
    ['skips our own replies', [inbound('1', 'hola gracias'), { id: '2', b: 'Hello!', s: 'u1' }], { id: '1', text: 'hola gracias' }],
    ['skips temporary bubbles and empty bodies', [inbound('1', 'hola'), { id: 'tmp-abc', b: 'x' }, { id: '3', b: '  ', me: 'x.jpg' }], { id: '1', text: 'hola' }],
    ['counts the organisation as the customer side', [{ id: '1', b: 'buenos dias', s: 'org1' }], { id: '1', text: 'buenos dias' }],
    ['none without inbound text', [{ id: '1', b: 'Hi', s: 'u1' }], null],
  ] as Array<[string, MessageRecord[], unknown]>)('%s', (_, messages, expected) => {
    expect(newestInboundText(messages, 'org1')).toEqual(expected);
  });
});

describe('language detection of the shown conversation', () => {
  it("uses the row's language without asking the service", () => {
    const { d, detect, show } = setup();
    show({ id: 'a', lang: 'es-MX', b: 'row text' }, [inbound('1', 'Quiero una cita')]);
    expect(d.banner.value).toEqual({ chatId: 'a', lang: 'es', text: 'Quiero una cita' });
    show({ id: 'b', lang: 'en' }, [inbound('1', 'hola gracias')]);
    expect(d.banner.value).toBeNull();
    expect(detect).not.toHaveBeenCalled();
  });

  it('detects "hola gracias" on the device at once, then the service decides and its answer is kept on the row', async () => {
    const answer = deferred<string>();
    const { d, detect, stored, show } = setup(() => answer.promise);
    const row: ConversationRow = { id: 'a' };
    show(row, [inbound('m1', 'hola gracias')]);
    expect(d.banner.value).toEqual({ chatId: 'a', lang: 'es', text: 'hola gracias' });
    expect(detect).toHaveBeenCalledWith('hola gracias', 'a', 'm1');
    answer.resolve('pt');
    await flush();
    expect(stored).toEqual([['a', 'pt']]);
    expect(d.banner.value).toEqual({ chatId: 'a', lang: 'pt', text: 'hola gracias' });
  });

  it("hides the banner when the service says it is the user's language", async () => {
    const { d, show } = setup(async () => 'en');
    show({ id: 'a' }, [inbound('m1', 'hola gracias')]);
    expect(d.banner.value?.lang).toBe('es');
    await flush();
    expect(d.banner.value).toBeNull();
  });

  it('keeps the device result when the service fails or gives nothing, and asks once per message', async () => {
    const { d, detect, stored, show } = setup(async (t) => {
      if (t.startsWith('hola')) throw new Error('down');
      return '';
    });
    const row: ConversationRow = { id: 'a' };
    show(row, [inbound('m1', 'hola gracias')]);
    show(row, [inbound('m1', 'hola gracias')]);
    await flush();
    expect(d.banner.value?.lang).toBe('es');
    show(row, [inbound('m1', 'hola gracias'), inbound('m2', 'necesito ayuda por favor')]);
    await flush();
    expect(d.banner.value).toEqual({ chatId: 'a', lang: 'es', text: 'necesito ayuda por favor' });
    expect(detect).toHaveBeenCalledTimes(2);
    expect(stored).toEqual([]);
  });

  it('drops a late answer for a conversation no longer shown (the row still learns its language)', async () => {
    const late = deferred<string>();
    const { d, show } = setup((t) => (t === 'hola gracias' ? late.promise : Promise.resolve('en')));
    const a: ConversationRow = { id: 'a' };
    show(a, [inbound('m1', 'hola gracias')]);
    show({ id: 'b' }, [inbound('m9', 'Can I book for Friday?')]);
    await flush();
    expect(d.banner.value).toBeNull();
    late.resolve('es');
    await flush();
    expect(d.banner.value).toBeNull();
    expect(a.lang).toBe('es');
  });

  it('shows nothing for a conversation without customer text, or text too short to tell', () => {
    const { d, detect, show } = setup();
    show({ id: 'a' }, [{ id: '1', b: 'Hello', s: 'u1' }]);
    expect(d.banner.value).toBeNull();
    show({ id: 'b' }, [inbound('1', 'ok')]);
    expect(d.banner.value).toBeNull();
    expect(detect).toHaveBeenCalledTimes(1);
  });
});
