// Writes client/public/favicon.ico from the client's favicon PNGs: 16, 32 and
// 48 pixels (48 halved from the 96 one), each stored as a 32-bit bitmap with
// its transparency mask, the form every icon reader understands.
//
// usage: node scripts/favicon-ico.mjs   (run again when the icons change)

import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const icons = path.join(root, 'client/public/icons');
const out = path.join(root, 'client/public/favicon.ico');

/** Decodes an 8-bit RGBA, non-interlaced PNG (the only kind the icons are) into rows of RGBA bytes. */
function readPng(file) {
  const buf = fs.readFileSync(file);
  if (!buf.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]))) throw new Error(`${file}: not a PNG`);
  let width = 0;
  let height = 0;
  const idat = [];
  for (let at = 8; at < buf.length; ) {
    const len = buf.readUInt32BE(at);
    const type = buf.toString('latin1', at + 4, at + 8);
    const data = buf.subarray(at + 8, at + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      const [depth, colour, , , interlace] = data.subarray(8);
      if (depth !== 8 || colour !== 6 || interlace !== 0) throw new Error(`${file}: only 8-bit RGBA non-interlaced PNGs are read`);
    } else if (type === 'IDAT') idat.push(data);
    at += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * 4;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= 4 ? pixels[y * stride + x - 4] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= 4 && y > 0 ? pixels[(y - 1) * stride + x - 4] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      } else if (filter !== 0) throw new Error(`${file}: unknown row filter ${filter}`);
      pixels[y * stride + x] = v & 0xff;
    }
  }
  return { width, height, pixels };
}

/** Halves an image, averaging each 2 × 2 block with its colours weighted by their opacity. */
function halve({ width, height, pixels }) {
  const w = width >> 1;
  const h = height >> 1;
  const outPx = Buffer.alloc(w * h * 4);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      let r = 0, g = 0, b = 0, a = 0;
      for (const [dx, dy] of [[0, 0], [1, 0], [0, 1], [1, 1]]) {
        const i = ((2 * y + dy) * width + 2 * x + dx) * 4;
        const alpha = pixels[i + 3];
        r += pixels[i] * alpha;
        g += pixels[i + 1] * alpha;
        b += pixels[i + 2] * alpha;
        a += alpha;
      }
      const o = (y * w + x) * 4;
      if (a > 0) {
        outPx[o] = Math.round(r / a);
        outPx[o + 1] = Math.round(g / a);
        outPx[o + 2] = Math.round(b / a);
      }
      outPx[o + 3] = Math.round(a / 4);
    }
  }
  return { width: w, height: h, pixels: outPx };
}

/** One icon image: a bitmap header (height doubled for the mask), bottom-up BGRA rows, then the 1-bit mask. */
function bitmap({ width, height, pixels }) {
  const maskStride = Math.ceil(width / 32) * 4;
  const header = Buffer.alloc(40);
  header.writeUInt32LE(40, 0);
  header.writeInt32LE(width, 4);
  header.writeInt32LE(height * 2, 8);
  header.writeUInt16LE(1, 12);
  header.writeUInt16LE(32, 14);
  header.writeUInt32LE(width * height * 4 + maskStride * height, 20);
  const colour = Buffer.alloc(width * height * 4);
  const mask = Buffer.alloc(maskStride * height);
  for (let y = 0; y < height; y++) {
    const row = height - 1 - y;
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      const o = (row * width + x) * 4;
      colour[o] = pixels[i + 2];
      colour[o + 1] = pixels[i + 1];
      colour[o + 2] = pixels[i];
      colour[o + 3] = pixels[i + 3];
      if (pixels[i + 3] === 0) mask[row * maskStride + (x >> 3)] |= 0x80 >> (x & 7);
    }
  }
  return Buffer.concat([header, colour, mask]);
}

const images = [
  readPng(path.join(icons, 'favicon-16x16.png')),
  readPng(path.join(icons, 'favicon-32x32.png')),
  halve(readPng(path.join(icons, 'favicon-96x96.png'))),
];
const bodies = images.map(bitmap);
const dir = Buffer.alloc(6 + 16 * images.length);
dir.writeUInt16LE(0, 0);
dir.writeUInt16LE(1, 2); // an icon, not a cursor
dir.writeUInt16LE(images.length, 4);
let offset = dir.length;
images.forEach((img, k) => {
  const e = 6 + 16 * k;
  dir[e] = img.width;
  dir[e + 1] = img.height;
  dir.writeUInt16LE(1, e + 4); // colour planes
  dir.writeUInt16LE(32, e + 6); // bits per pixel
  dir.writeUInt32LE(bodies[k].length, e + 8);
  dir.writeUInt32LE(offset, e + 12);
  offset += bodies[k].length;
});
fs.writeFileSync(out, Buffer.concat([dir, ...bodies]));
console.log(`${path.relative(root, out)}: ${images.map((i) => `${i.width}x${i.height}`).join(', ')}, ${offset} bytes`);
