import { describe, expect, it } from 'vitest';
import { answerError, isOk, parseAnswer, readAnswer } from './answer';

describe('platform answers', () => {
  it.each([
    ['an empty body', ''],
    ['a malformed body', '{"ok":tru'],
    ['an HTML error page', '<!doctype html><h1>502 Bad Gateway</h1>'],
    ['a bare value', '"ok"'],
    ['a list', '[1,2]'],
    ['null', 'null'],
  ])('%s reads as no answer', async (_name, body) => {
    expect(parseAnswer(body)).toBeNull();
    expect(await readAnswer(new Response(body, { status: 502 }))).toBeNull();
  });

  it.each([
    [{ ok: true }, true],
    [{ ok: false, err: 'x' }, false],
    [{ ok: 1 }, false],
    [{ rows: [] }, true], // no ok field: a non-empty object is data
    [{}, false],
    [null, false],
  ])('isOk(%j) is %s', (answer, expected) => {
    expect(isOk(answer as never)).toBe(expected);
  });

  it.each([
    [{ ok: false, err: 'E1', error: 'E2', msg: 'M' }, undefined, 'E2'],
    [{ ok: false, err: 'E1', error: 'E2', msg: 'M' }, ['msg', 'err'] as const, 'M'],
    [{ ok: false, err: '  ', msg: 'M' }, undefined, 'M'],
    [{ ok: false, err: 7 }, undefined, 'fallback'],
    [null, undefined, 'fallback'],
  ])('answerError(%j, order %j) is %s', (answer, order, expected) => {
    expect(answerError(answer as never, 'fallback', order)).toBe(expected);
  });
});
