import { describe, expect, it } from 'vitest';
import { scanFile } from './securityScanner';
import { MAX_ATTACHMENT_BYTES } from './files';

const quiet = { warn: () => undefined };
const bytes = (...b: number[]) => new Uint8Array([...b, ...new Array(16).fill(0)]);
const file = (parts: BlobPart[], name: string, type = '') => new File(parts, name, { type });
const JPEG = bytes(0xff, 0xd8, 0xff, 0xe0);

describe('the pre-flight scanner', () => {
  it.each([
    ['a Windows program named .jpg', file([bytes(0x4d, 0x5a, 0x90)], 'holiday.jpg', 'image/jpeg'), 'executable_payload', 'Binary threat detected: Windows Executable/DLL (PE).'],
    ['an ELF binary named .pdf', file([bytes(0x7f, 0x45, 0x4c, 0x46)], 'invoice.pdf'), 'executable_payload', 'Linux Executable (ELF)'],
    ['a 32-bit Mach-O', file([bytes(0xfe, 0xed, 0xfa, 0xce)], 'a.png'), 'executable_payload', 'macOS 32-bit'],
    ['a 64-bit Mach-O', file([bytes(0xfe, 0xed, 0xfa, 0xcf)], 'a.png'), 'executable_payload', 'macOS 64-bit'],
    ['a reversed Mach-O', file([bytes(0xcf, 0xfa, 0xed, 0xfe)], 'a.png'), 'executable_payload', 'macOS reverse'],
    ['a script by its extension', file(['echo hi'], 'run.SH'), 'blocked_extension', 'File extension .sh is restricted for security.'],
    ['an SVG with an onload attribute', file(['<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)"/>'], 'logo.svg'), 'malicious_script', 'XSS hazard'],
    ['an SVG with a script element', file(['<svg><SCRIPT>alert(1)</SCRIPT></svg>'], 'logo.svg'), 'malicious_script', 'XSS hazard'],
    ['an SVG link to javascript:', file(['<svg><a href="JavaScript:alert(1)">x</a></svg>'], 'x.svg'), 'malicious_script', 'XSS hazard'],
    ['an SVG with an iframe', file(['<svg><foreignObject><iframe src="x"></iframe></foreignObject></svg>'], 'x.svg'), 'malicious_script', 'XSS hazard'],
    ['an SVG with an embed', file(['<svg><embed src="x"/></svg>'], 'x.svg'), 'malicious_script', 'XSS hazard'],
    ['an SVG with an object', file(['<svg><object data="x"></object></svg>'], 'x.svg'), 'malicious_script', 'XSS hazard'],
    ['an SVG typed only by its MIME type, embedding HTML', file(['<svg><image href="data: text/html;base64,AAA"/></svg>'], 'drawing', 'image/svg+xml'), 'malicious_script', 'XSS hazard'],
    ['a plain SVG', file(['<svg xmlns="http://www.w3.org/2000/svg"><circle r="4" fill="red"/></svg>'], 'dot.svg'), 'none', 'Clean - passed'],
    ['a real JPEG named .png', file([JPEG], 'photo.png', 'image/png'), 'none', 'Clean - passed'],
  ])('%s', async (_label, f, threat, details) => {
    const result = await scanFile(f, quiet);
    expect(result.threatType).toBe(threat);
    expect(result.isSafe).toBe(threat === 'none');
    expect(result.details).toContain(details);
  });

  it('checks the size first, and reports a content that does not fit its extension without blocking it', async () => {
    const huge = { name: 'big.exe', size: MAX_ATTACHMENT_BYTES + 5 * 1024 * 1024, type: '', slice: () => new Blob([]) } as unknown as File;
    const big = await scanFile(huge, quiet);
    expect(big).toMatchObject({ threatType: 'file_size_exceeded', details: 'File size (30.0 MB) exceeds maximum allowed limit of 25 MB.' });
    const mismatch = await scanFile(file([JPEG], 'photo.png'), quiet);
    expect(mismatch).toMatchObject({ isSafe: true, detectedFormat: 'JPEG', formatMismatch: true });
  });

  it('a file that cannot be read is logged and passes', async () => {
    const warned: unknown[] = [];
    const broken = { name: 'x.pdf', size: 10, type: 'application/pdf', slice: () => ({ arrayBuffer: () => Promise.reject(new Error('gone')) }) } as unknown as File;
    const result = await scanFile(broken, { warn: (...a: unknown[]) => warned.push(a) });
    expect(result.isSafe).toBe(true);
    expect(warned).toHaveLength(1);
    expect((await scanFile(file([JPEG], ''), quiet)).fileName).toBe('unnamed-file');
  });
});
