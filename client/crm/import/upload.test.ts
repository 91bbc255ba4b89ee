import { describe, expect, it } from 'vitest';
import { judgeUploadAnswer, uploadContacts, uploadForm, type UploadRequest } from './upload';

const request = (over: Partial<UploadRequest> = {}): UploadRequest => ({
  file: new File(['First Name,Phone\nAnn,1'], 'leads.csv', { type: 'text/csv' }),
  format: 'csv',
  hasHeader: true,
  mapping: { 0: 'f', 1: 'p', 2: 'ignore' },
  tags: ['leads', 'Spring 2025'],
  od: '2025/03/01',
  ode: '',
  ...over,
});

describe('upload', () => {
  it('sends every field of the upload', async () => {
    const r = request();
    const form = uploadForm({ ...r, file: r.file! });
    const file = form.get('file') as File;
    expect(file.name).toBe('leads.csv');
    expect(await file.text()).toBe('First Name,Phone\nAnn,1');
    expect(Object.fromEntries([...form.entries()].filter(([k]) => k !== 'file'))).toEqual({
      filename: 'leads.csv',
      a: 'luNEW',
      tags: 'leads||Spring 2025',
      'default-od': '2025/03/01',
      ignoreHead: '1',
      fileformat: 'csv',
      useFields: '{"f":"0","p":"1"}',
    });
  });

  it('leaves out ignoreHead without a header row', () => {
    const r = request({ hasHeader: false, format: 'tsv' });
    const form = uploadForm({ ...r, file: r.file! });
    expect(form.has('ignoreHead')).toBe(false);
    expect(form.get('fileformat')).toBe('tsv');
  });

  it.each([
    ['the count', { status: 200, text: '{"ok":true,"cnt":12}' }, { ok: true, count: 12 }],
    ['413', { status: 413, text: '' }, { ok: false, error: 'The uploaded file exceeds the 100MB server upload limit.' }],
    ['another HTTP status', { status: 502, text: '<html>Bad gateway</html>' }, { ok: false, error: 'Server returned HTTP 502' }],
    ['ok false with err', { status: 200, text: '{"ok":false,"err":"Bad column map"}' }, { ok: false, error: 'Bad column map' }],
    ['ok false without err', { status: 200, text: '{"ok":false}' }, { ok: false, error: 'Unknown error occurred during import.' }],
    ['an HTML page with status 200', { status: 200, text: '<!doctype html><p>Sign in</p>' }, { ok: false, error: 'Import failed. Please check your data and try again.' }],
  ])('answer: %s', (_name, answer, want) => {
    expect(judgeUploadAnswer(answer)).toEqual(want);
  });

  it('no file, and a network failure', async () => {
    expect(await uploadContacts(request({ file: null }))).toEqual({ ok: false, error: 'No file selected for import.' });
    const fail = () => Promise.reject(new Error('offline'));
    expect(await uploadContacts(request(), {}, fail)).toEqual({ ok: false, error: 'Import failed. Please check your data and try again.' });
  });
});
