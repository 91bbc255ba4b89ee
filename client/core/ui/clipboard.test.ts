// Copying with the clipboard interface, else a temporary text area and the copy command.
import { describe, expect, it, vi } from 'vitest';
import { copyText } from './clipboard';

describe('copyText', () => {
  it('copies with the clipboard interface, else the copy command, and says when neither works', async () => {
    const writeText = vi.fn(async () => {});
    expect(await copyText('x', document, { clipboard: { writeText } } as unknown as Navigator)).toBe(true);
    expect(writeText).toHaveBeenCalledWith('x');
    const exec = vi.fn(() => true);
    const doc = Object.assign(document, { execCommand: exec });
    expect(await copyText('y', doc, {} as Navigator)).toBe(true);
    expect(exec).toHaveBeenCalledWith('copy');
    exec.mockReturnValue(false);
    expect(await copyText('z', doc, { clipboard: { writeText: vi.fn(async () => Promise.reject(new Error('denied'))) } } as unknown as Navigator)).toBe(false);
    // The temporary text area is gone afterwards.
    expect(document.querySelector('textarea[readonly]')).toBeNull();
  });
});
