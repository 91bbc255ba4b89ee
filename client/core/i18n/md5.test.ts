import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { md5Utf16 } from './md5';

const md5Bytes = (bytes: Buffer | number[]) => createHash('md5').update(Buffer.from(bytes)).digest('hex');
const latin1 = (s: string) => md5Bytes(Buffer.from(s, 'latin1'));

describe('md5Utf16', () => {
  // Lengths around the block edges: 55/56 (length field fits or needs another
  // block), 63/64/65 (one full block), 119/120/128 (two blocks).
  const latin1Texts = [
    '',
    'a',
    'Save',
    'Hello, world!',
    'Déjà vu',
    'Ünïcödé Ñ ÿ ß æ ø å ¿¡ « » ©',
    'x'.repeat(55),
    'x'.repeat(56),
    'é'.repeat(63),
    'é'.repeat(64),
    'é'.repeat(65),
    'ÿ'.repeat(119),
    'ÿ'.repeat(120),
    'abcdefgh'.repeat(16),
  ];

  it.each(latin1Texts.map((t) => [t.length, t]))('equals the standard MD5 of the Latin-1 bytes (%i units)', (_n, text) => {
    expect(md5Utf16(text)).toBe(latin1(text));
  });

  it('differs from the UTF-8 digest for a text with characters above 127', () => {
    const utf8 = createHash('md5').update('Größe', 'utf8').digest('hex');
    expect(md5Utf16('Größe')).not.toBe(utf8);
    expect(md5Utf16('Größe')).toBe(latin1('Größe'));
  });

  // Worked examples with code units above 255. The definition gives, for each
  // text, the byte sequence whose standard MD5 must match:
  //  - inside a complete 64-unit block a unit adds its full value at its byte
  //    position, carrying into the next byte of the same 32-bit word;
  //  - in the final block it is OR-ed in, and bits shifted past the word's top
  //    are lost.
  const a = 0x61;
  const worked: Array<[string, string, number[]]> = [
    [
      // "€" (0x20AC) first in a full block: word 0 = 0x20AC + 0x61·2^8 + 0x61·2^16 + 0x61·2^24
      // = 0x616181AC, bytes AC 81 61 61; the 65th unit "b" is in the final block.
      'full block, carry into the next byte',
      '€' + 'a'.repeat(63) + 'b',
      [0xac, 0x81, a, a, ...Array(60).fill(a), 0x62],
    ],
    [
      // U+0101 at byte 1 of word 0 of a full block: 0x0101·2^8 = 0x010100 adds 0x01 to byte 2 ("a" → "b").
      'full block, high byte added to the following unit',
      'aāa' + 'a'.repeat(61),
      [a, 0x01, a + 1, ...Array(61).fill(a)],
    ],
    [
      // Emoji as the surrogate pair D83D DE00 at units 0-1 of a full block:
      // 0xD83D + 0xDE00·2^8 + 0x61·2^16 + 0x61·2^24 = 0x623FD83D (0xDE + 0x61 carries
      // into byte 3), bytes 3D D8 3F 62.
      'full block, surrogate pair',
      '😀' + 'a'.repeat(62),
      [0x3d, 0xd8, 0x3f, 0x62, ...Array(60).fill(a)],
    ],
    [
      // Final block, "ā" (0x0101) at unit 1 OR-ed with the next unit "a":
      // byte 1 = 0x01, byte 2 = 0x01 | 0x61 = 0x61 (an addition would give 0x62).
      'final block, high byte OR-ed into the next unit',
      'aāa',
      [a, 0x01, a],
    ],
    [
      // Final block, "Ĳ" (0x0132) at unit 3, the top byte of its word: only 0x32 survives.
      'final block, top byte of a word truncated',
      'abcĲ',
      [a, 0x62, 0x63, 0x32],
    ],
  ];

  it.each(worked)('%s', (_name, text, bytes) => {
    expect(bytes).toHaveLength(text.length);
    expect(md5Utf16(text)).toBe(md5Bytes(bytes));
  });
});

