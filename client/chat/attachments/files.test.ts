import { describe, expect, it } from 'vitest';
import { fileIconOf, formatBytes, isAllowedFileType, stagingProblem, MAX_ATTACHMENT_BYTES } from './files';

describe('what may be attached', () => {
  it.each([
    ['photo.jpg', 'image/jpeg', true],
    ['scan', 'application/pdf', true],
    ['notes.TXT', '', true],
    ['clip.mov', 'application/octet-stream', true],
    ['voice.opus', 'audio/opus', false],
    ['setup.exe', 'application/x-msdownload', false],
    ['archive.tar', '', false],
    ['noextension', '', false],
  ])('%s (%s) allowed: %s', (name, type, allowed) => {
    expect(isAllowedFileType({ name, type })).toBe(allowed);
  });

  it('refuses an unknown type before the size, and a file just over 25 MiB', () => {
    expect(stagingProblem({ name: 'a.exe', type: '', size: MAX_ATTACHMENT_BYTES + 1 })).toBe('Unsupported file type: ');
    expect(stagingProblem({ name: 'a.pdf', type: 'application/pdf', size: MAX_ATTACHMENT_BYTES + 1 })).toBe('File exceeds 25MB limit: ');
    expect(stagingProblem({ name: 'a.pdf', type: 'application/pdf', size: MAX_ATTACHMENT_BYTES })).toBe('');
  });

  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [MAX_ATTACHMENT_BYTES, '25.0 MB'],
    [3 * 1024 ** 3, '3.0 GB'],
  ])('%d bytes read %s', (bytes, shown) => {
    expect(formatBytes(bytes)).toBe(shown);
  });

  it.each([
    ['a.mp3', '', 'audiotrack', 'purple'],
    ['clip.webm', 'video/webm', 'videocam', 'deep-orange'],
    ['clip.mkv', '', 'videocam', 'deep-orange'],
    ['doc.pdf', '', 'picture_as_pdf', 'red'],
    ['t.csv', 'text/csv', 'table_chart', 'green'],
    ['x', 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', 'table_chart', 'green'],
    ['letter.docx', '', 'description', 'blue'],
    ['b.7z', '', 'archive', 'grey-8'],
    ['readme.txt', 'text/plain', 'insert_drive_file', 'grey-7'],
  ])('%s (%s) shows %s', (name, type, icon, color) => {
    expect(fileIconOf({ name, type })).toEqual({ name: icon, color });
  });
});
