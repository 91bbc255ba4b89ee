import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { fakeFetch } from '../../core/stores/fake-fetch';
import { useWsStore } from '../../core/socket/wsstore';
import { mountComponent, notified, settle, unmountAll } from '../../tests/unit/mountComponent';
import BroadcastList from './BroadcastList.vue';
import { summaryFetcher, writeBroadcast } from './requests';

const HTML = '<!doctype html><html><body><div><p>Deal &lt;script&gt;alert(1)&lt;/script&gt; today</p></div></body></html>';
const RECORDS = [
  { id: 'h1', n: 'Mail', b: HTML, r: 0, s: 0 },
  { id: 't1', n: 'Text', b: 'Plain text', r: 0, s: 0 },
  { id: 'x9', n: 'Sent one', b: 'Old', r: 1, s: 9 },
];

/** The fake platform, with summary requests that stay unanswered (in flight) until the test ends. */
function platformWithSlowSummaries(routes: Record<string, unknown>) {
  const net = fakeFetch(routes);
  const answered = net.fn;
  const asked: string[] = [];
  vi.stubGlobal('fetch', (input: string, init?: RequestInit) => {
    if (String(input).includes('a=ai_summary')) {
      asked.push(String(input));
      return new Promise(() => {});
    }
    return answered(input, init);
  });
  return { ...net, asked };
}

let pinia: Pinia;
beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
});
afterEach(unmountAll);

describe('the broadcast list', () => {
  test('an HTML body previews as text; a decoded "<script>" stays letters', async () => {
    const net = platformWithSlowSummaries({ '/proc/campaigns?a=r2': { ok: true, data: RECORDS }, '/proc2/chan?a=ro': { ok: true, ch: [] } });
    const el = mountComponent(BroadcastList, pinia, { target: 'd', search: '' });
    await settle();
    const previews = [...el.querySelectorAll('[data-testid="broadcast-preview"]')].map((p) => p.textContent?.trim());
    expect(previews).toEqual(['Deal <script>alert(1)</script> today', 'Plain text']);
    expect(el.querySelector('script')).toBeNull();
    // Only the HTML body without a summary asks for one.
    expect(net.asked).toEqual(['/proc/campaigns?a=ai_summary&id=h1']);
  });

  test('a "camp" frame reloads; the summary still in flight is not asked for again', async () => {
    const net = platformWithSlowSummaries({ '/proc/campaigns?a=r2': { ok: true, data: RECORDS }, '/proc2/chan?a=ro': { ok: true, ch: [] } });
    mountComponent(BroadcastList, pinia, { target: 'd', search: '' });
    await settle();
    useWsStore().msg = { ty: 'camp', id: 'x9' };
    await settle();
    useWsStore().msg = { ty: 'other' };
    await settle();
    expect(net.callsTo('a=r2')).toHaveLength(2);
    expect(net.asked).toHaveLength(1);
  });

  test('a list answer that is an HTML page leaves the list empty', async () => {
    fakeFetch({ '/proc/campaigns?a=r2': '<html>Bad gateway</html>', '/proc2/chan?a=ro': { ok: true, ch: [] } });
    const el = mountComponent(BroadcastList, pinia, { target: 'd', search: '' });
    await settle();
    expect(el.querySelector('[data-testid="broadcast-empty"]')).not.toBeNull();
  });

  test('copy posts a draft and opens the copy', async () => {
    const net = fakeFetch({ '/proc/campaigns?a=r2': { ok: true, data: RECORDS }, '/proc2/chan?a=ro': { ch: [] }, '/proc/campaigns?a=w': { ok: true, replace: { id: 'new1' } } });
    const edits: string[] = [];
    const el = mountComponent(BroadcastList, pinia, { target: 'r', search: '', onEdit: (id: string) => edits.push(id) });
    await settle();
    (el.querySelector('[data-testid="broadcast-copy"]') as HTMLElement).click();
    await settle();
    const sent = JSON.parse(String((net.callsTo('a=w')[0].init.body as FormData).get('data')));
    expect(sent).toMatchObject({ id: '', n: 'Sent one (Copy)', r: 0, s: 0, b: 'Old' });
    expect(edits).toEqual(['new1']);
    expect(notified.at(-1)).toMatchObject({ type: 'positive', message: 'Campaign copied to drafts successfully' });
  });
});

describe('requests', () => {
  test('one summary request in flight per broadcast', async () => {
    const asked: string[] = [];
    const release = new Map<string, (v: string) => void>();
    const get = summaryFetcher((id) => {
      asked.push(id);
      return new Promise<string>((r) => release.set(id, r));
    });
    const a = get('b1');
    const b = get('b1');
    get('b2');
    expect(asked).toEqual(['b1', 'b2']);
    expect(a).toBe(b);
    release.get('b1')?.('done');
    await settle();
    get('b1');
    expect(asked).toEqual(['b1', 'b2', 'b1']);
  });

  test.each([
    ['refused with err', { ok: false, err: 'Quota exceeded' }, { ok: false, error: 'Quota exceeded', network: false }],
    ['an HTML answer', '<html>oops</html>', { ok: false, error: '', network: false }],
    ['a network failure', new TypeError('offline'), { ok: false, error: '', network: true }],
  ])('a write %s fails with what the editor shows', async (_name, answer, outcome) => {
    fakeFetch({ '/proc/campaigns?a=w': answer });
    expect(await writeBroadcast({ n: 'x' })).toEqual(outcome);
  });
});
