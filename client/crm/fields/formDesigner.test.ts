import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createFormDesigner, type DesignerEnv } from './formDesigner';
import { readSchema, saveSchema } from './requests';
import { saveCrmStages, STAGES_KEY_PREFIX, type CrmStage } from './stages';
import type { FieldDef, FieldSchema } from './schema';
import { fakeFetch } from '../../core/stores/fake-fetch';

const seed = (): FieldSchema => ({
  input: [
    { n: 'f', l: 'First Name', t: 't', top: 0, left: 0, width: 200, height: 40, lo: true, disp: true },
    { n: 'ls', l: 'Lifecycle Stage', t: 's', top: 0, left: 210, width: 200, height: 40, lo: true, disp: true, o: [{ n: 'Lead', v: 1 }], oc: 1 },
    { n: 'y1', l: 'Source', t: 't', top: 60, left: 0, width: 200, height: 40 },
  ],
  y: 1,
  mini: [0, 1],
});

function setup(over: Partial<DesignerEnv> = {}) {
  const notices: Array<[string, string]> = [];
  const published: FieldDef[][] = [];
  const env: DesignerEnv = {
    readSchema: async () => seed(),
    saveSchema: vi.fn(async () => ({ ok: true }) as const),
    readContactCount: async () => 32,
    saveStages: vi.fn(async () => true),
    publishFields: (input) => published.push(input),
    notify: (type, message) => notices.push([type, message]),
    confirm: vi.fn(async () => true),
    t: (s) => s,
    ...over,
  };
  return { d: createFormDesigner(env), env, notices, published };
}

describe('edit mode and revert', () => {
  it('reverting restores the form and the counter as they were when editing started', async () => {
    const { d } = setup();
    await d.load();
    d.editCRM();
    d.placeField(2, { top: 120, left: 210, width: 300, height: 60 });
    d.addField('s');
    d.fields.value[0].l = 'changed in place';
    expect(d.changed.value).toBe(true);
    d.revertForm();
    expect(d.fields.value).toEqual(seed().input);
    expect(d.counter.value).toBe(1);
    expect(d.editMode.value).toBe(false);
    expect(d.changed.value).toBe(false);
  });

  it('toggling edit mode off and on keeps the first copy, so earlier changes can still be reverted', async () => {
    const { d } = setup();
    await d.load();
    d.editCRM();
    d.placeField(2, { top: 200, left: 0, width: 200, height: 40 });
    d.editCRM();
    d.editCRM();
    d.revertForm();
    expect(d.fields.value[2].top).toBe(60);
  });

  it('a move selects the field; a move to the same box changes nothing', async () => {
    const { d } = setup();
    await d.load();
    d.placeField(2, { top: 60, left: 0, width: 200, height: 40 });
    expect(d.selected.value).toBe(2);
    expect(d.changed.value).toBe(false);
  });
});

describe('saving', () => {
  it('posts the whole schema with the mini order; a taken save clears the mark and says so', async () => {
    const { d, env, notices } = setup();
    await d.load();
    d.editCRM();
    d.addField('t');
    expect(await d.saveFormLayout()).toBe(true);
    expect(env.saveSchema).toHaveBeenCalledWith({ input: d.fields.value, y: 2, mini: [0, 1, 3] });
    expect(d.changed.value).toBe(false);
    expect(notices).toEqual([['positive', 'Changes saved successfully']]);
    // Reverting now returns to what was saved.
    d.placeField(3, { top: 300, left: 0, width: 200, height: 40 });
    d.revertForm();
    expect(d.fields.value).toHaveLength(4);
    expect(d.fields.value[3].top).toBe(120);
  });

  it('a change made while the save runs stays marked unsaved, and a revert returns to what was saved', async () => {
    let answer: (v: { ok: true }) => void = () => undefined;
    const { d } = setup({ saveSchema: () => new Promise((resolve) => (answer = resolve)) });
    await d.load();
    d.editCRM();
    d.placeField(2, { top: 120, left: 0, width: 200, height: 40 });
    const saving = d.saveFormLayout();
    d.placeField(2, { top: 200, left: 0, width: 200, height: 40 });
    answer({ ok: true });
    expect(await saving).toBe(true);
    expect(d.changed.value).toBe(true);
    d.revertForm();
    expect(d.fields.value[2].top).toBe(120);
  });

  it.each([
    ['refused', { ok: false as const, message: 'Schema refused' }, 'Changes could not be saved: Schema refused'],
    ['failed without a reason', { ok: false as const, message: '' }, 'Changes could not be saved'],
  ])('a %s save keeps the changes, the mark and the revert copy', async (_name, outcome, notice) => {
    const { d, notices } = setup({ saveSchema: async () => outcome });
    await d.load();
    d.editCRM();
    d.placeField(2, { top: 120, left: 210, width: 300, height: 60 });
    expect(await d.saveFormLayout()).toBe(false);
    expect(notices).toEqual([['negative', notice]]);
    expect(d.fields.value[2]).toMatchObject({ top: 120, left: 210, width: 300, height: 60 });
    expect(d.changed.value).toBe(true);
    expect(d.editMode.value).toBe(true);
    d.revertForm();
    expect(d.fields.value[2]).toMatchObject({ top: 60, left: 0, width: 200, height: 40 });
  });
});

describe('a form that could not be read', () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each<[string, unknown]>([
    ['a network failure', new TypeError('Failed to fetch')],
    ['a refusal', { ok: false, err: 'Not signed in' }],
    ['an HTTP error', new Response('{"ok":false}', { status: 500 })],
    ['an HTML page', '<html>maintenance</html>'],
  ])('after %s is shown empty and can be neither edited nor saved over the stored one', async (_name, answer) => {
    fakeFetch({ 'a=cfr': answer, 'a=count': { count: 1 } });
    const log = vi.spyOn(console, 'log').mockImplementation(() => undefined);
    const { d, env, published } = setup({ readSchema: () => readSchema() });
    await d.load();
    expect(log.mock.calls[0]?.[0]).toBe('[CRM] reading the contact form failed:');
    log.mockRestore();
    expect(d.loadFailed.value).toBe(true);
    expect(d.fields.value).toEqual([]);
    d.editCRM();
    expect(d.editMode.value).toBe(false);
    expect(d.addField('t')).toBeNull();
    expect(await d.saveFormLayout()).toBe(false);
    expect(env.saveSchema).not.toHaveBeenCalled();
    expect(published).toEqual([]);
  });

  it('a later read that works makes it editable again', async () => {
    let fails = true;
    const { d } = setup({ readSchema: async () => (fails ? null : seed()) });
    await d.load();
    fails = false;
    await d.load();
    expect(d.loadFailed.value).toBe(false);
    expect(d.fields.value).toHaveLength(3);
  });
});

describe('archive and restore', () => {
  it('asks first, archives, deselects and names the field in the notice', async () => {
    const { d, env, notices } = setup();
    await d.load();
    d.editCRM();
    d.placeField(2, { top: 60, left: 10, width: 200, height: 40 });
    expect(await d.deleteFieldById(2)).toBe(true);
    expect(env.confirm).toHaveBeenCalledWith('Archive Field', 'Are you sure you want to archive "Source"?', 'Archive Field');
    expect(d.fields.value[2].del).toBe(true);
    expect(d.selected.value).toBeNull();
    expect(notices).toEqual([['positive', 'Field "Source" archived']]);
  });

  it('a declined confirmation and a locked field change nothing', async () => {
    const { d } = setup({ confirm: async () => false });
    await d.load();
    expect(await d.deleteFieldById(2)).toBe(false);
    expect(await d.deleteFieldById(0)).toBe(false);
    expect(d.fields.value.some((f) => f.del)).toBe(false);
    expect(d.changed.value).toBe(false);
  });

  it('a restored field comes back below all others', async () => {
    const { d } = setup();
    await d.load();
    await d.deleteFieldById(2);
    expect(d.restore(2)).toBe(true);
    expect(d.fields.value[2]).toMatchObject({ top: 60, left: 0 });
    d.placeField(0, { top: 200, left: 0, width: 200, height: 40 });
    await d.deleteFieldById(2);
    d.restore(2);
    expect(d.fields.value[2]).toMatchObject({ top: 260, left: 0 });
  });
});

describe('Reset Defaults on the stage field', () => {
  beforeEach(() => localStorage.clear());
  afterEach(() => vi.unstubAllGlobals());

  it('saves the schema with the default options and stores the stages s1-s4 locally, in the page and on the platform', async () => {
    const f = fakeFetch({ 'a=cfr': seed(), 'a=count': { count: 3 }, 'a=cfs': { ok: true }, 'a=crm_stages': { ok: true } });
    const published: CrmStage[][] = [];
    const { d, notices } = setup({
      readSchema: () => readSchema(),
      saveSchema: (s) => saveSchema(s),
      saveStages: (stages) => saveCrmStages(stages, { org: 'org1', publish: (s) => published.push(s) }),
    });
    await d.load();
    d.editCRM();
    expect(await d.resetDefaults(1)).toBe(true);

    const [saved] = f.callsTo('a=cfs');
    const schema = JSON.parse(String((saved.init.body as FormData).get('json')));
    expect(schema.input[1].o.map((o: { n: string }) => o.n)).toEqual(['New', 'Contacted', 'Qualified', 'Closed']);
    expect(schema.input[1].oc).toBe(4);

    const stages = [
      { id: 's1', value: 1, title: 'New', order: 0 },
      { id: 's2', value: 2, title: 'Contacted', order: 1 },
      { id: 's3', value: 3, title: 'Qualified', order: 2 },
      { id: 's4', value: 4, title: 'Closed', order: 3 },
    ];
    const [posted] = f.callsTo('/proc2/usersettings?a=crm_stages');
    expect(posted.init.method).toBe('POST');
    expect(JSON.parse(String(posted.init.body))).toEqual({ crm_stages: stages });
    expect(JSON.parse(localStorage.getItem(STAGES_KEY_PREFIX + 'org1') ?? 'null')).toEqual(stages);
    expect(published).toEqual([stages]);
    expect(notices).toEqual([['positive', 'Changes saved successfully']]);
  });

  it('asks first; declined, nothing changes and nothing is sent', async () => {
    const { d, env } = setup({ confirm: vi.fn(async () => false) });
    await d.load();
    expect(await d.resetDefaults(1)).toBe(false);
    expect(env.confirm).toHaveBeenCalledWith('Reset Defaults', expect.stringContaining('New, Contacted, Qualified and Closed'), 'Reset Defaults');
    expect(d.fields.value[1].o).toEqual([{ n: 'Lead', v: 1 }]);
    expect(env.saveSchema).not.toHaveBeenCalled();
    expect(env.saveStages).not.toHaveBeenCalled();
  });

  it('is only for the stage field', async () => {
    const { d, env } = setup();
    await d.load();
    expect(await d.resetDefaults(2)).toBe(false);
    expect(env.saveSchema).not.toHaveBeenCalled();
    expect(env.saveStages).not.toHaveBeenCalled();
  });

  it('a stage list the platform refuses is said, the local copy kept', async () => {
    fakeFetch({ 'a=crm_stages': { ok: false, err: 'no' } });
    const { d, notices } = setup({ saveStages: (stages) => saveCrmStages(stages, { org: 'org1', publish: () => undefined }) });
    await d.load();
    expect(await d.resetDefaults(1)).toBe(false);
    expect(notices).toContainEqual(['negative', 'The pipeline stages could not be saved']);
    expect(localStorage.getItem(STAGES_KEY_PREFIX + 'org1')).toContain('Qualified');
  });
});

describe('the save request', () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each<[string, unknown, { ok: boolean; message?: string }]>([
    ['ok true', { ok: true }, { ok: true }],
    ['an answer without ok', { saved: 1 }, { ok: true }],
    ['ok false with its reason', { ok: false, err: 'Schema refused' }, { ok: false, message: 'Schema refused' }],
    ['an HTTP error', new Response('{"ok":false,"error":"boom"}', { status: 500 }), { ok: false, message: 'boom' }],
    ['an HTTP error without a body', new Response('', { status: 502 }), { ok: false, message: 'HTTP 502' }],
    ['an HTML page', '<html>gateway</html>', { ok: false, message: '' }],
    ['a network failure', new TypeError('Failed to fetch'), { ok: false, message: 'Failed to fetch' }],
  ])('%s', async (_name, answer, outcome) => {
    const f = fakeFetch({ 'a=cfs': answer });
    expect(await saveSchema({ input: [{ n: 'f' }], y: 0, mini: [] })).toEqual(outcome);
    const [call] = f.callsTo('/proc2/contacts?a=cfs');
    expect(call.init.method).toBe('POST');
    expect(JSON.parse(String((call.init.body as FormData).get('json')))).toEqual({ input: [{ n: 'f' }], y: 0, mini: [] });
  });
});
