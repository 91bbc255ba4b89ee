// Dictionary key digest.
//
// The platform keys its dictionaries with an MD5 that treats every UTF-16
// code unit of the text as one input "byte" and counts the length in code
// units. For texts whose characters are all below 256 this is the standard
// MD5 of their Latin-1 bytes; a code unit above 255 enters with its full
// value at its byte position: added into the 32-bit word inside complete
// 64-unit blocks, OR-ed into the word in the final (padded) block.
//
// A library MD5 over UTF-8 bytes gives different keys for every text with a
// character above 127 (and hashes a different length), so it would miss the
// platform's dictionary entries. This is written out by hand to match the
// platform byte for byte.

const SHIFTS = [
  7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
  5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20,
  4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
  6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
];

// K[i] = floor(|sin(i + 1)| * 2^32)
const K = Array.from({ length: 64 }, (_, i) => Math.floor(Math.abs(Math.sin(i + 1)) * 0x100000000) >>> 0);

/** One MD5 compression of a 16-word block into the state. */
function compress(state: Uint32Array, x: ArrayLike<number>): void {
  let a = state[0];
  let b = state[1];
  let c = state[2];
  let d = state[3];
  for (let i = 0; i < 64; i++) {
    let f: number;
    let g: number;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) & 15;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) & 15;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) & 15;
    }
    const sum = (a + f + K[i] + x[g]) | 0;
    const s = SHIFTS[i];
    a = d;
    d = c;
    c = b;
    b = (b + ((sum << s) | (sum >>> (32 - s)))) | 0;
  }
  state[0] = (state[0] + a) | 0;
  state[1] = (state[1] + b) | 0;
  state[2] = (state[2] + c) | 0;
  state[3] = (state[3] + d) | 0;
}

/** MD5 over the UTF-16 code units of `text`, as 32 lower-case hexadecimal digits. */
export function md5Utf16(text: string): string {
  const n = text.length;
  const state = new Uint32Array([0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476]);
  const words = new Uint32Array(16);

  // Complete blocks: each word is the sum of its four units at their byte
  // positions, modulo 2^32.
  let start = 0;
  for (; start + 64 <= n; start += 64) {
    for (let w = 0; w < 16; w++) {
      const i = start + 4 * w;
      words[w] =
        text.charCodeAt(i) +
        text.charCodeAt(i + 1) * 0x100 +
        text.charCodeAt(i + 2) * 0x10000 +
        text.charCodeAt(i + 3) * 0x1000000;
    }
    compress(state, words);
  }

  // Final block: the remaining units OR-ed in at their byte positions (bits
  // shifted past the word's top are lost), then the 0x80 marker and the
  // length in bits, counted as 8 per code unit.
  const tail = new Int32Array(16);
  const rest = n - start;
  for (let i = 0; i < rest; i++) tail[i >> 2] |= text.charCodeAt(start + i) << ((i % 4) * 8);
  tail[rest >> 2] |= 0x80 << ((rest % 4) * 8);
  if (rest > 55) {
    compress(state, tail);
    tail.fill(0);
  }
  const bits = n * 8;
  tail[14] = bits | 0;
  tail[15] = Math.floor(bits / 0x100000000) | 0;
  compress(state, tail);

  let hex = '';
  for (let w = 0; w < 4; w++) {
    for (let byte = 0; byte < 4; byte++) {
      hex += ((state[w] >>> (byte * 8)) & 0xff).toString(16).padStart(2, '0');
    }
  }
  return hex;
}
