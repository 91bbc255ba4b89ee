import { afterEach, expect, test, vi } from 'vitest';
import { fakeFetch } from '../../core/stores/fake-fetch';
import { readDrips, uploadCampaignFile, writeDrip } from './requests';
import { loadSequence } from './model';

afterEach(() => vi.unstubAllGlobals());

test.each<[string, unknown, unknown]>([
  ['stored', { ok: true, me: 'https://files.example/a.png' }, { ok: true, me: 'https://files.example/a.png' }],
  ['refused with its reason', { ok: false, err: 'File too large' }, { ok: false, message: 'File too large', network: false }],
  ['no address in the answer', { ok: true }, { ok: false, message: '', network: false }],
  ['an HTML error page', '<html>502</html>', { ok: false, message: '', network: false }],
  ['no network', new TypeError('Failed to fetch'), { ok: false, message: 'Failed to fetch', network: true }],
])('an upload %s', async (_name, answer, outcome) => {
  const f = fakeFetch({ 'a=upload': answer });
  expect(await uploadCampaignFile(new Blob(['x']), 'a.png')).toEqual(outcome);
  expect((f.calls[0]!.init.body as FormData).get('file')).toBeInstanceOf(Blob);
});

test.each<[string, unknown, unknown]>([
  ['accepted', { ok: true, id: 'new1' }, { ok: true, id: 'new1' }],
  ['refused', { ok: false, err: 'Carrier registration pending' }, { ok: false, message: 'Carrier registration pending', network: false }],
  ['no network', new TypeError('offline'), { ok: false, message: 'offline', network: true }],
])('a sequence write %s', async (_name, answer, outcome) => {
  fakeFetch({ 'a=drip_w': answer });
  expect(await writeDrip(loadSequence({ n: 'A' }))).toEqual(outcome);
});

test.each<[string, unknown]>([
  ['ok false', { ok: false, err: 'x' }],
  ['an HTML page', '<html></html>'],
])('reading the sequences fails loudly on %s', async (_name, answer) => {
  fakeFetch({ 'a=drip_r': answer });
  await expect(readDrips()).rejects.toThrow();
});
