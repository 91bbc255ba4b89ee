// The pre-flight check of a file before it leaves the device: its size, its
// extension, its first bytes against executable signatures, and for SVG its
// text against script hazards. It reads at most 16 bytes (512 KiB of an SVG).

import { MAX_ATTACHMENT_BYTES, extensionOf } from './files';

export type ThreatType = 'none' | 'file_size_exceeded' | 'blocked_extension' | 'executable_payload' | 'malicious_script';

export interface ScanResult {
  isSafe: boolean;
  fileName: string;
  fileSize: number;
  extension: string;
  threatType: ThreatType;
  details: string;
  scanDurationMs: number;
  /** What the first bytes say the content is ('' when unknown). */
  detectedFormat?: string;
  /** The content does not match the extension (reported, never blocking). */
  formatMismatch?: boolean;
}

const BLOCKED_EXTENSIONS = new Set(
  'exe bat cmd vbs js scr sh php ps1 msi jar pif reg com hta cpl wsf dll sys vb vbe jse app apk bin elf'.split(' '),
);

const EXECUTABLES: Array<[number[], string]> = [
  [[0x4d, 0x5a], 'Windows Executable/DLL (PE)'],
  [[0x7f, 0x45, 0x4c, 0x46], 'Linux Executable (ELF)'],
  [[0xfe, 0xed, 0xfa, 0xce], 'Mach-O Executable (macOS 32-bit)'],
  [[0xfe, 0xed, 0xfa, 0xcf], 'Mach-O Executable (macOS 64-bit)'],
  [[0xcf, 0xfa, 0xed, 0xfe], 'Mach-O Executable (macOS reverse)'],
];

// Benign formats, to describe the content; each with the extensions it fits.
const FORMATS: Array<[number[], string, string[]]> = [
  [[0xff, 0xd8, 0xff], 'JPEG', ['jpg', 'jpeg']],
  [[0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], 'PNG', ['png']],
  [[0x47, 0x49, 0x46, 0x38], 'GIF', ['gif']],
  [[0x25, 0x50, 0x44, 0x46], 'PDF', ['pdf']],
  [[0x50, 0x4b, 0x03, 0x04], 'ZIP', ['zip', 'docx', 'xlsx', 'pptx', 'apk']],
  [[0x49, 0x44, 0x33], 'MP3', ['mp3']],
  [[0x1a, 0x45, 0xdf, 0xa3], 'WebM/Matroska', ['webm', 'mkv']],
];

const SVG_READ_BYTES = 524_288;
const SVG_HAZARDS = [/<script[\s>/]/i, /\bon[a-z]+\s*=/i, /javascript:/i, /<(?:iframe|embed|object)[\s>/]/i, /data:\s*text\/html/i];

const startsWith = (bytes: Uint8Array, sig: number[], at = 0) => sig.every((b, i) => bytes[at + i] === b);
const ascii = (bytes: Uint8Array, from: number, to: number) => String.fromCharCode(...bytes.subarray(from, to));

export function getFileExtension(name: string): string {
  return extensionOf(name || '');
}

export async function readFirstBytes(file: Blob, count = 16): Promise<Uint8Array> {
  return new Uint8Array(await file.slice(0, count).arrayBuffer());
}

export interface MagicInspection {
  executable: string;
  format: string;
  mismatch: boolean;
}

/** What the first bytes are: an executable's description, else a benign format and whether it fits the extension. */
export function inspectMagicBytes(bytes: Uint8Array, extension: string): MagicInspection {
  for (const [sig, description] of EXECUTABLES) if (startsWith(bytes, sig)) return { executable: description, format: '', mismatch: false };
  let format = '';
  let fits: string[] = [];
  for (const [sig, name, exts] of FORMATS) {
    if (startsWith(bytes, sig)) {
      format = name;
      fits = exts;
      break;
    }
  }
  if (!format && ascii(bytes, 0, 4) === 'RIFF' && ascii(bytes, 8, 12) === 'WEBP') {
    format = 'WebP';
    fits = ['webp'];
  }
  return { executable: '', format, mismatch: !!format && !!extension && !fits.includes(extension) };
}

/** True when an SVG's text holds a script, an event handler, a script address, an embedded frame or an HTML data address. */
export async function scanSvgContent(file: Blob): Promise<boolean> {
  const text = await file.slice(0, SVG_READ_BYTES).text();
  return SVG_HAZARDS.some((re) => re.test(text));
}

export interface ScannerLog {
  warn(...args: unknown[]): void;
}

/** Screens one file; never throws (a read that fails is logged and skipped). */
export async function scanFile(file: File, log: ScannerLog = console, now: () => number = () => performance.now()): Promise<ScanResult> {
  const started = now();
  const fileName = file.name || 'unnamed-file';
  const extension = getFileExtension(file.name || '');
  const base = { fileName, fileSize: file.size, extension };
  const done = (threatType: ThreatType, details: string, extra: Partial<ScanResult> = {}): ScanResult => ({
    ...base,
    isSafe: threatType === 'none',
    threatType,
    details,
    scanDurationMs: now() - started,
    ...extra,
  });

  if (file.size > MAX_ATTACHMENT_BYTES) {
    const mb = (file.size / (1024 * 1024)).toFixed(1);
    return done('file_size_exceeded', `File size (${mb} MB) exceeds maximum allowed limit of 25 MB.`);
  }
  if (BLOCKED_EXTENSIONS.has(extension)) {
    return done('blocked_extension', `File extension .${extension} is restricted for security. Executable and script files cannot be uploaded.`);
  }
  const extra: Partial<ScanResult> = {};
  try {
    const seen = inspectMagicBytes(await readFirstBytes(file), extension);
    if (seen.executable) {
      return done('executable_payload', `Binary threat detected: ${seen.executable}. Executable payloads disguised with benign extensions are blocked.`);
    }
    if (seen.format) extra.detectedFormat = seen.format;
    if (seen.mismatch) {
      extra.formatMismatch = true;
      log.warn(`[SecurityScanner] ${fileName}: content is ${seen.format}, extension .${extension}`);
    }
  } catch (err) {
    log.warn('[SecurityScanner] could not read the first bytes of', fileName, err);
  }
  if (extension === 'svg' || file.type === 'image/svg+xml') {
    try {
      if (await scanSvgContent(file)) {
        return done('malicious_script', 'SVG contains embedded executable scripts or inline event handlers (XSS hazard).', extra);
      }
    } catch (err) {
      log.warn('[SecurityScanner] could not read the SVG', fileName, err);
    }
  }
  return done('none', 'Clean - passed pre-flight signature and script checks', extra);
}

export const SecurityScanner = { scanFile, getFileExtension, readFirstBytes, inspectMagicBytes, scanSvgContent };
