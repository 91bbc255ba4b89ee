import { expect, test } from 'vitest';
import { countSmsSegments } from './segments';

const letters = (n: number) => 'a'.repeat(n);

test.each<[string, unknown, number, number, string]>([
  ['empty', '', 0, 0, 'GSM-7'],
  ['not text', null, 0, 0, 'GSM-7'],
  ['160 letters', letters(160), 160, 1, 'GSM-7'],
  ['161 letters', letters(161), 161, 2, 'GSM-7'],
  ['306 letters', letters(306), 306, 2, 'GSM-7'],
  ['307 letters', letters(307), 307, 3, 'GSM-7'],
  ['"é" alone stays GSM-7', 'é', 1, 1, 'GSM-7'],
  ['line breaks and the GSM symbols', 'Hi £5 @ 10:00!\nΔ§¿', 18, 1, 'GSM-7'],
  ['an emoji takes two units: 68 letters + emoji', `${letters(68)}😀`, 70, 1, 'UCS-2'],
  ['an emoji in 71 units', `${letters(69)}😀`, 71, 2, 'UCS-2'],
  ['a UCS-2 letter', 'ç', 1, 1, 'UCS-2'],
  ['135 UCS-2 units', `${letters(134)}ç`, 135, 3, 'UCS-2'],
  ['"€" takes two places: 158 letters + "€"', `${letters(158)}€`, 160, 1, 'GSM-7'],
  ['159 letters + "€"', `${letters(159)}€`, 161, 2, 'GSM-7'],
  ['every extension character counts two', '^{}\\[~]|€', 18, 1, 'GSM-7'],
])('%s', (_name, body, length, segments, encoding) => {
  expect(countSmsSegments(body)).toEqual({ length, segments, encoding });
});
