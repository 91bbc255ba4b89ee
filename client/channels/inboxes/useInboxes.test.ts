import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { fakeFetch, settle, type FakeAnswer } from '../../core/stores/fake-fetch';
import { gridAction, inboxRows } from './inboxes';
import { useInboxes } from './useInboxes';

const MAIN = { id: 'b1', n: 'Main', chanCnt: 3, userCnt: 4 };
const SALES = { id: 'b2', n: 'Sales', chanCnt: 0, userCnt: 1 };

function setup(routes: Record<string, FakeAnswer>, confirmed = true) {
  const net = fakeFetch(routes);
  const alerts: Array<[string, string]> = [];
  const confirms: string[] = [];
  const reloadGroups = vi.fn(async () => {});
  const page = useInboxes({
    fetch: (...a) => globalThis.fetch(...a),
    reloadGroups,
    alert: (title, message) => alerts.push([title, message]),
    confirm: async (title) => (confirms.push(title), confirmed),
    t: (s) => s,
  });
  const changes = () => net.calls.filter((c) => /a=[sd]&/.test(c.url)).map((c) => c.url);
  const reads = () => net.callsTo('/proc/inboxes?a=r').length;
  return { net, page, alerts, confirms, reloadGroups, changes, reads };
}

let logged: unknown[][];
beforeEach(() => {
  logged = [];
  vi.spyOn(console, 'log').mockImplementation((...a) => void logged.push(a));
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('reading the list', () => {
  test.each([
    ['an array', [MAIN, SALES], ['Main', 'Sales']],
    ['an object', { ok: true, d: [MAIN] }, []],
    ['an error object', { ok: false, err: 'Not allowed' }, []],
    ['an HTML error page', '<html><body>502 Bad Gateway</body></html>', []],
    ['an array with junk in it', [MAIN, null, 'x', { n: 'no id' }, { id: 7, n: 'Seven' }], ['Main', 'Seven']],
  ])('%s gives the rows %j', async (_name, answer, names) => {
    const { page } = setup({ '/proc/inboxes?a=r': answer });
    await page.readList();
    expect(page.list.value.map((r) => r.n)).toEqual(names);
    expect(page.loading.value).toBe(false);
  });

  test('a failed read is logged and keeps the list it had', async () => {
    let fail = false;
    const { page } = setup({ '/proc/inboxes?a=r': () => (fail ? new TypeError('Failed to fetch') : [MAIN, SALES]) });
    await page.readList();
    fail = true;
    await page.readList();
    expect(page.list.value.map((r) => r.id)).toEqual(['b1', 'b2']);
    expect(page.loading.value).toBe(false);
    expect(logged.some((l) => l[0] === 'Error reading inboxes: ')).toBe(true);
  });

  test('an older read answering last does not undo a newer one', async () => {
    const answers = [[MAIN], [MAIN, SALES]];
    const gates: Array<() => void> = [];
    const { page } = setup({});
    vi.stubGlobal('fetch', async () => {
      const body = answers.shift();
      await new Promise<void>((go) => gates.push(go));
      return new Response(JSON.stringify(body));
    });
    const first = page.readList();
    const second = page.readList();
    await settle();
    gates[1]();
    await second;
    gates[0]();
    await first;
    expect(page.list.value.map((r) => r.n)).toEqual(['Main', 'Sales']);
    expect(page.loading.value).toBe(false);
  });
});

describe('the dialog', () => {
  test('opens empty for a new inbox and with the row\'s name for an existing one, from grid clicks', async () => {
    const { page } = setup({ '/proc/inboxes?a=r': [MAIN, SALES] });
    await page.readList();
    const cases: Array<[unknown, string, string]> = [
      ['addMain', 'add', ''],
      [['edit', 'b2'], 'b2', 'Sales'],
      [['row', 'b1'], 'b1', 'Main'],
    ];
    for (const [click, id, name] of cases) {
      page.iserror.value = 'left over';
      page.dialogOpen.value = false;
      page.onGridClick(click);
      expect([page.dialogOpen.value, page.EditId.value, page.EditName.value, page.iserror.value]).toEqual([true, id, name, '']);
    }
  });

  test.each(['', '   ', '\t \n'])('a name of %j is refused with "Name is required" and no request', async (name) => {
    const { page, net } = setup({ '/proc/inboxes': { ok: true } });
    page.createEditItem();
    page.EditName.value = name;
    await page.saveInbox();
    expect(page.iserror.value).toBe('Name is required');
    expect(page.dialogOpen.value).toBe(true);
    expect(net.calls).toEqual([]);
  });

  test.each([
    ['a new inbox', 'add', '  R&D / Support #2 ', '/proc/inboxes?a=s&i=add&n=R%26D%20%2F%20Support%20%232'],
    ['a rename', 'b2', 'Sales & Support #1 ✨', '/proc/inboxes?a=s&i=b2&n=Sales%20%26%20Support%20%231%20%E2%9C%A8'],
  ])('%s sends the trimmed name URL-encoded, then closes, reads the list again and reloads the groups', async (_n, id, name, path) => {
    const { page, changes, reads, reloadGroups } = setup({ '/proc/inboxes?a=r': [MAIN, SALES], '/proc/inboxes?a=s': { ok: true, id: 'b9' } });
    await page.readList();
    page.createEditItem(id);
    page.EditName.value = name;
    await page.saveInbox();
    expect(changes()).toEqual([path]);
    expect(page.dialogOpen.value).toBe(false);
    expect(page.iserror.value).toBe('');
    expect(reads()).toBe(2);
    expect(reloadGroups).toHaveBeenCalledTimes(1);
  });

  test.each([
    ['the platform\'s err', { ok: false, err: 'An inbox with that name exists' }, 'An inbox with that name exists'],
    ['no error text', { ok: false }, 'Unknown error occurred'],
    ['an HTML page', '<h1>500</h1>', 'Unknown error occurred'],
    ['a network failure', new TypeError('Failed to fetch'), 'Network error, please try again.'],
  ])('a refused save shows %s and keeps the dialog open', async (_n, answer, shown) => {
    const { page, reads, reloadGroups } = setup({ '/proc/inboxes?a=s': answer });
    page.createEditItem();
    page.EditName.value = 'Night shift';
    await page.saveInbox();
    expect(page.iserror.value).toBe(shown);
    expect(page.dialogOpen.value).toBe(true);
    expect(page.EditName.value).toBe('Night shift');
    expect(reads()).toBe(0);
    expect(reloadGroups).not.toHaveBeenCalled();
  });

  test('a second Enter while saving sends nothing more', async () => {
    const { page, changes } = setup({ '/proc/inboxes?a=s': { ok: true, id: 'b9' }, '/proc/inboxes?a=r': [MAIN] });
    page.createEditItem();
    page.EditName.value = 'Night shift';
    await Promise.all([page.saveInbox(), page.saveInbox()]);
    expect(changes()).toHaveLength(1);
  });
});

describe('deleting', () => {
  test.each([
    ['one inbox', [MAIN]],
    ['no inbox', []],
  ])('with %s the guard shows "Cannot Delete Inbox" and nothing is asked or sent', async (_n, rows) => {
    const { page, alerts, confirms, changes } = setup({ '/proc/inboxes?a=r': rows, '/proc/inboxes?a=d': { ok: true } });
    await page.readList();
    page.onGridClick(['delete', 'b1']);
    await settle();
    expect(alerts).toEqual([['Cannot Delete Inbox', 'Organizations must retain at least one inbox for team members with chat access.']]);
    expect(confirms).toEqual([]);
    expect(changes()).toEqual([]);
  });

  test('declining the confirmation sends nothing', async () => {
    const { page, confirms, changes } = setup({ '/proc/inboxes?a=r': [MAIN, SALES], '/proc/inboxes?a=d': { ok: true } }, false);
    await page.readList();
    await page.deleteInbox('b2');
    expect(confirms).toEqual(['Confirm Delete']);
    expect(changes()).toEqual([]);
  });

  test('a confirmed delete sends the id, reads the list again and reloads the groups', async () => {
    const { page, changes, reads, reloadGroups, alerts } = setup({ '/proc/inboxes?a=r': [MAIN, SALES], '/proc/inboxes?a=d': { ok: true } });
    await page.readList();
    await page.deleteInbox('b2');
    expect(changes()).toEqual(['/proc/inboxes?a=d&i=b2']);
    expect(reads()).toBe(2);
    expect(reloadGroups).toHaveBeenCalledTimes(1);
    expect(alerts).toEqual([]);
  });

  test.each([
    ['the platform\'s err in an "Error" dialog', { ok: false, err: '"Main" still has 3 channels.' }, [['Error', '"Main" still has 3 channels.']], false],
    ['a fallback text when there is none', { ok: false }, [['Error', 'Unknown error occurred']], false],
    ['only a log line for a network failure', new TypeError('Failed to fetch'), [], true],
  ])('a refused delete gives %s and keeps the list', async (_n, answer, shown, isLogged) => {
    const { page, alerts, reads, reloadGroups } = setup({ '/proc/inboxes?a=r': [MAIN, SALES], '/proc/inboxes?a=d': answer });
    await page.readList();
    await page.deleteInbox('b1');
    expect(alerts).toEqual(shown);
    expect(reads()).toBe(1);
    expect(reloadGroups).not.toHaveBeenCalled();
    expect(page.list.value).toHaveLength(2);
    expect(logged.some((l) => l[0] === 'Error deleting inbox: ')).toBe(isLogged);
  });
});

test('grid clicks read as text: the action, a comma, the id', () => {
  expect([gridAction('addMain'), gridAction(['edit', 'b1']), gridAction('delete,b2'), gridAction(undefined)]).toEqual([
    { action: 'addMain', id: '' },
    { action: 'edit', id: 'b1' },
    { action: 'delete', id: 'b2' },
    { action: '', id: '' },
  ]);
  expect(inboxRows([{ id: 'x', n: 5 }])).toEqual([{ id: 'x', n: '5' }]);
});
