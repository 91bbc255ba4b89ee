import { describe, expect, it } from 'vitest';
import { compressImage, encodeWithinTarget, fitWithin, outputName, CANVAS_BLOB_ERROR, CANVAS_CONTEXT_ERROR, LOAD_IMAGE_ERROR, type ImagePipeline } from './compressImage';

describe('image compression rules', () => {
  it.each([
    [4000, 3000, { width: 1600, height: 1200 }],
    [3000, 4000, { width: 1200, height: 1600 }],
    [1601, 1000, { width: 1600, height: 999 }],
    [1600, 1600, { width: 1600, height: 1600 }],
    [800, 600, { width: 800, height: 600 }],
  ])('%dx%d is drawn at %o', (w, h, size) => {
    expect(fitWithin(w, h, 1600)).toEqual(size);
  });

  it.each([
    // sizes the encoder gives at each quality, target 100 → the qualities tried
    ['small at once', { 0.82: 50 }, [0.82]],
    ['fits at the third', { 0.82: 300, 0.72: 200, 0.62: 90 }, [0.82, 0.72, 0.62]],
    ['never fits: stops at 0.52, never 0.42', { 0.82: 900, 0.72: 800, 0.62: 700, 0.52: 600, 0.42: 1 }, [0.82, 0.72, 0.62, 0.52]],
  ])('%s', async (_label, sizes: Record<string, number>, tried) => {
    const qualities: number[] = [];
    const blob = await encodeWithinTarget(
      async (q) => {
        qualities.push(q);
        return new Blob([new Uint8Array(sizes[String(q)] ?? 1)]);
      },
      { initialQuality: 0.82, minQuality: 0.45, maxBytes: 100 },
    );
    expect(qualities).toEqual(tried);
    expect(blob.size).toBe(sizes[String(tried[tried.length - 1])]);
  });

  it('names the output after the input', () => {
    expect(outputName('IMG_0001.HEIC', 'image/jpeg')).toBe('IMG_0001.jpg');
    expect(outputName('my.photo.png', 'image/webp')).toBe('my.photo.webp');
    expect(outputName('noext', 'image/jpeg')).toBe('noext.jpg');
  });
});

// A drawing surface that records what is drawn and encodes to a chosen size.
function fakePipeline(opts: { width: number; height: number; encodedSize?: number; noContext?: boolean; nullBlob?: boolean; undecodable?: boolean }) {
  const drawn: unknown[][] = [];
  let closed = false;
  const pipeline: ImagePipeline = {
    decode: async () => {
      if (opts.undecodable) throw new Error(LOAD_IMAGE_ERROR);
      return { width: opts.width, height: opts.height, source: {} as CanvasImageSource, close: () => (closed = true) };
    },
    canvas: (w, h) => ({
      getContext: () =>
        opts.noContext
          ? null
          : ({
              fillRect: (...a: unknown[]) => drawn.push(['fillRect', ...a]),
              drawImage: (...a: unknown[]) => drawn.push(['drawImage', ...a.slice(1)]),
              set fillStyle(v: string) {
                drawn.push(['fillStyle', v]);
              },
            } as unknown as CanvasRenderingContext2D),
      toBlob: (cb, type) => cb(opts.nullBlob ? null : new Blob([new Uint8Array(opts.encodedSize ?? 10)], { type })),
      width: w,
      height: h,
    }),
    createObjectURL: () => 'blob:preview',
  };
  return { pipeline, drawn, closed: () => closed };
}

describe('compressImage', () => {
  it('draws a large photo at 1600 px on white and names it .jpg', async () => {
    const input = new File([new Uint8Array(3_000_000)], 'beach.png', { type: 'image/png' });
    const { pipeline, drawn, closed } = fakePipeline({ width: 4000, height: 2000, encodedSize: 500_000 });
    const result = await compressImage(input, {}, pipeline);
    expect(drawn).toEqual([['fillStyle', '#ffffff'], ['fillRect', 0, 0, 1600, 800], ['drawImage', 0, 0, 1600, 800]]);
    expect(result).toMatchObject({ width: 1600, height: 800, originalSize: 3_000_000, compressedSize: 500_000, compressionRatio: '83.3%' });
    expect(result.file.name).toBe('beach.jpg');
    expect(result.file.type).toBe('image/jpeg');
    expect(closed()).toBe(true);
  });

  it('keeps the input when it is no larger than the result and within the target', async () => {
    const input = new File([new Uint8Array(40_000)], 'small.jpg', { type: 'image/jpeg' });
    const result = await compressImage(input, {}, fakePipeline({ width: 300, height: 200, encodedSize: 60_000 }).pipeline);
    expect(result.file).toBe(input);
  });

  it.each([
    ['no 2D context', { noContext: true }, CANVAS_CONTEXT_ERROR],
    ['no blob from the canvas', { nullBlob: true }, CANVAS_BLOB_ERROR],
    ['an image that does not decode', { undecodable: true }, LOAD_IMAGE_ERROR],
  ])('%s throws its error', async (_label, extra, message) => {
    const input = new File([new Uint8Array(300_000)], 'x.png', { type: 'image/png' });
    await expect(compressImage(input, {}, fakePipeline({ width: 10, height: 10, ...extra }).pipeline)).rejects.toThrow(message);
  });
});
