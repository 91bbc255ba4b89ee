// Shrinks a photo so that it fits a carrier's MMS limit: at most 1600 px on
// its longer side, drawn on white (JPEG has no transparency), encoded at
// falling qualities until it is under the byte target. The file as it was is
// kept when it is already no larger than the result and within the target.

import { ref } from 'vue';
import { formatBytes } from './files';

export interface CompressOptions {
  maxDimension: number;
  initialQuality: number;
  minQuality: number;
  maxBytes: number;
  outputType: 'image/jpeg' | 'image/webp';
}

export const DEFAULT_COMPRESS_OPTIONS: CompressOptions = {
  maxDimension: 1600,
  initialQuality: 0.82,
  minQuality: 0.45,
  maxBytes: 819_200,
  outputType: 'image/jpeg',
};

export interface CompressionResult {
  blob: Blob;
  file: File;
  /** An object URL of the result; the caller revokes it. */
  previewUrl: string;
  originalSize: number;
  compressedSize: number;
  /** The share saved, as text ("63.2%"). */
  compressionRatio: string;
  width: number;
  height: number;
}

export const CANVAS_CONTEXT_ERROR = 'Unable to obtain 2D canvas context';
export const CANVAS_BLOB_ERROR = 'Canvas blob conversion failed';
export const LOAD_IMAGE_ERROR = 'Failed to load image for compression';

/** The drawn size: the longer side brought down to `max` (rounded), the aspect kept; smaller images stay as they are. */
export function fitWithin(width: number, height: number, max: number): { width: number; height: number } {
  if (width <= max && height <= max) return { width, height };
  const scale = max / Math.max(width, height);
  return width >= height ? { width: max, height: Math.round(height * scale) } : { width: Math.round(width * scale), height: max };
}

const round2 = (q: number) => Math.round(q * 100) / 100;

/**
 * Encodes at the first quality, then 0.1 lower each time while the result is
 * over the target, never going below the minimum quality. The last result is
 * used even when still too large.
 */
export async function encodeWithinTarget(encode: (quality: number) => Promise<Blob>, opts: Pick<CompressOptions, 'initialQuality' | 'minQuality' | 'maxBytes'>): Promise<Blob> {
  let quality = opts.initialQuality;
  let blob = await encode(quality);
  while (blob.size > opts.maxBytes && round2(quality - 0.1) >= opts.minQuality) {
    quality = round2(quality - 0.1);
    blob = await encode(quality);
  }
  return blob;
}

/** The output name: the input's name without its extension, plus ".jpg" (".webp" for WebP). */
export function outputName(name: string, type: CompressOptions['outputType']): string {
  const dot = name.lastIndexOf('.');
  const stem = dot > 0 ? name.slice(0, dot) : name || 'image';
  return `${stem}${type === 'image/webp' ? '.webp' : '.jpg'}`;
}

/** The drawing surface, replaceable in tests. */
export interface ImagePipeline {
  decode(file: Blob): Promise<{ width: number; height: number; source: CanvasImageSource; close?(): void }>;
  canvas(width: number, height: number): { getContext(id: '2d', opts: { alpha: boolean }): CanvasRenderingContext2D | null; toBlob(cb: (b: Blob | null) => void, type: string, q: number): void };
  createObjectURL(blob: Blob): string;
}

const browserPipeline: ImagePipeline = {
  async decode(file) {
    try {
      const bitmap = await createImageBitmap(file);
      return { width: bitmap.width, height: bitmap.height, source: bitmap, close: () => bitmap.close() };
    } catch {
      throw new Error(LOAD_IMAGE_ERROR);
    }
  },
  canvas(width, height) {
    const c = document.createElement('canvas');
    c.width = width;
    c.height = height;
    return c as ReturnType<ImagePipeline['canvas']>;
  },
  createObjectURL: (blob) => URL.createObjectURL(blob),
};

/** Recompresses one image; throws one of the three errors above (the caller then sends the input file). */
export async function compressImage(file: File, options: Partial<CompressOptions> = {}, pipeline: ImagePipeline = browserPipeline): Promise<CompressionResult> {
  const opts = { ...DEFAULT_COMPRESS_OPTIONS, ...options };
  const image = await pipeline.decode(file);
  try {
    const { width, height } = fitWithin(image.width, image.height, opts.maxDimension);
    const canvas = pipeline.canvas(width, height);
    const ctx = canvas.getContext('2d', { alpha: false });
    if (!ctx) throw new Error(CANVAS_CONTEXT_ERROR);
    if (opts.outputType === 'image/jpeg') {
      ctx.fillStyle = '#ffffff';
      ctx.fillRect(0, 0, width, height);
    }
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    ctx.drawImage(image.source, 0, 0, width, height);
    const encode = (quality: number) =>
      new Promise<Blob>((resolve, reject) => canvas.toBlob((b) => (b ? resolve(b) : reject(new Error(CANVAS_BLOB_ERROR))), opts.outputType, quality));
    const blob = await encodeWithinTarget(encode, opts);
    if (file.size <= blob.size && file.size <= opts.maxBytes) {
      return { blob: file, file, previewUrl: pipeline.createObjectURL(file), originalSize: file.size, compressedSize: file.size, compressionRatio: '0.0%', width: image.width, height: image.height };
    }
    const out = new File([blob], outputName(file.name, opts.outputType), { type: opts.outputType, lastModified: Date.now() });
    const saved = file.size > 0 ? ((1 - blob.size / file.size) * 100).toFixed(1) : '0.0';
    return { blob, file: out, previewUrl: pipeline.createObjectURL(blob), originalSize: file.size, compressedSize: blob.size, compressionRatio: `${saved}%`, width, height };
  } finally {
    image.close?.();
  }
}

/** The page's media helper: compression with its status line. */
export function useMediaCompression(t: (s: string) => string = (s) => s) {
  const isCompressing = ref(false);
  const compressionStatus = ref('');
  async function compress(file: File, options: Partial<CompressOptions> = {}): Promise<CompressionResult> {
    isCompressing.value = true;
    compressionStatus.value = `${t('Optimizing')} ${file.name}...`;
    try {
      const result = await compressImage(file, options);
      compressionStatus.value = `${t('Optimized:')} ${formatBytes(result.originalSize)} → ${formatBytes(result.compressedSize)} (${result.compressionRatio} ${t('saved')})`;
      return result;
    } catch (err) {
      compressionStatus.value = '';
      throw err;
    } finally {
      isCompressing.value = false;
    }
  }
  return { compressImage: compress, isCompressing, compressionStatus };
}
