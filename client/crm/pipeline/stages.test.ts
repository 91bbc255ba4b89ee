import { describe, expect, it } from 'vitest';
import { adminOnlySetting, closingStage, deriveStages, isPipelineAdmin, moveStage, schemaWithStages, stageColour } from './stages';
import type { FieldDef } from '../fields/schema';
import type { Gvars } from '../../core/stores/gvars';

const ls = (o: unknown[], extra: Partial<FieldDef> = {}): FieldDef[] => [{ n: 'f', l: 'First' }, { n: 'ls', l: 'Lifecycle Stage', t: 's', o, ...extra } as FieldDef];
const brief = (list: { id: string; value: number; title: string }[]) => list.map(({ id, value, title }) => [id, value, title]);
const DEFAULTS = [['s1', 1, 'New'], ['s2', 2, 'Contacted'], ['s3', 3, 'Qualified'], ['s4', 4, 'Closed']];

describe('stage derivation', () => {
  it.each([
    ['old names are replaced by the defaults', ls([{ n: 'Subscriber', v: 1 }, { n: 'Lead', v: 2 }]), [], DEFAULTS, 'save-defaults', true],
    ['old names in any case', ls([{ n: 'sales qualified lead', v: 1 }, { n: 'Won', v: 2 }]), [], DEFAULTS, 'save-defaults', true],
    ['numeric values give "s" + value', ls([{ n: 'Intro', v: 10 }, { n: 'Demo', v: 20 }]), [], [['s10', 10, 'Intro'], ['s20', 20, 'Demo']], 'store', false],
    [
      'option ids and "s" text values are kept; a text value is no number',
      ls([{ n: 'A', v: 5, id: 's9' }, { n: 'B', v: 's7' }, { n: 'C', v: '3' }]),
      [],
      [['s9', 5, 'A'], ['s7', 2, 'B'], ['s3', 3, 'C']],
      'store',
      false,
    ],
    ['the label finds the field when the key differs', [{ n: 'stage', l: 'LIFECYCLE stage', o: [{ n: 'X', v: 1 }, { n: 'Y', v: 2 }] } as FieldDef], [], [['s1', 1, 'X'], ['s2', 2, 'Y']], 'store', false],
    [
      'fewer than two options: the first stored list with stages',
      ls([{ n: 'Only', v: 1 }]),
      [null, 'not json', JSON.stringify([{ id: 'a1', value: 7, title: 'Seven' }, { title: 'Eight' }])],
      [['a1', 7, 'Seven'], ['s2', 2, 'Eight']],
      'none',
      false,
    ],
    ['a stored list with old names gives the defaults', null, [[{ title: 'Subscriber' }, { title: 'X' }]], DEFAULTS, 'save-defaults', false],
    ['stored lists of other shapes, or a single stage: the defaults', ls([]), [{ a: 1 }, 42, [{ title: 'Solo' }]], DEFAULTS, 'save-defaults', false],
  ])('%s', (_name, input, stored, expected, action, resetField) => {
    const d = deriveStages(input as FieldDef[] | null, stored as unknown[]);
    expect(brief(d.stages)).toEqual(expected);
    expect(d.action).toBe(action);
    expect(d.resetField).toBe(resetField);
  });
});

describe('saving and moving stages', () => {
  it('puts the stages into the schema field, making the field when missing and raising its counter', () => {
    const stages = [{ id: 's1', value: 1, title: 'New', order: 0 }, { id: 's9', value: NaN, title: ' ', order: 1 }];
    const withField = schemaWithStages({ input: ls([], { oc: 2 }), y: 0, mini: [] }, stages);
    expect(withField.input[1]).toMatchObject({ n: 'ls', o: [{ n: 'New', v: 1 }, { n: 'Stage 2', v: 9 }], oc: 9 });
    const made = schemaWithStages({ input: [{ n: 'f' }], y: 0, mini: [] }, stages.slice(0, 1));
    expect(made.input[1]).toEqual({ n: 'ls', top: 0, left: 210, width: 200, height: 40, t: 's', l: 'Lifecycle Stage', disp: true, o: [{ n: 'New', v: 1 }], oc: 1 });
  });

  it('moves a stage and renumbers positions; out-of-range moves do nothing', () => {
    const s = deriveStages(null, []).stages;
    expect(moveStage(s, 0, 2)!.map((x) => [x.title, x.order])).toEqual([['Contacted', 0], ['Qualified', 1], ['New', 2], ['Closed', 3]]);
    expect(moveStage(s, 3, 4)).toBeNull();
    expect(moveStage(s, 1, 1)).toBeNull();
  });

  it('colours repeat by position; the closing stage is the first closing one, else the last', () => {
    expect([0, 3, 8, 9].map(stageColour)).toEqual(['#1976D2', '#4CAF50', '#607D8B', '#1976D2']);
    const t = (titles: string[]) => titles.map((title, i) => ({ id: 'x' + i, value: i, title, order: i }));
    expect(closingStage(t(['New', 'Customer won', 'Closed']))?.title).toBe('Customer won');
    expect(closingStage(t(['New', 'Later']))?.title).toBe('Later');
  });
});

describe('who may customise stages', () => {
  it.each([
    [{ role: 'admin' }, true],
    [{ UROLE: 'su' }, true],
    [{ UROLE: 'agent', isSuper: true }, true],
    [{ is_super: '1' }, true],
    [{ R: ['c', 'coa'] }, true],
    [{ r: 'c, admin' }, true],
    [{ roles: { super: true } }, true],
    [{ P: ['A'] }, true],
    [{ R: ['c', 'ct', 'sm'] }, false],
    [{ R: 'agent, sales' }, false],
    [{ roles: { admin: false } }, false],
    [{}, false],
  ])('%j → administrator %s', (g, admin) => {
    expect(isPipelineAdmin(g as Gvars)).toBe(admin);
  });

  it.each([
    [{ crm_pipeline_admin_only: false }, 'true', false],
    [{ crm_pipeline_admin_only: 'true' }, 'false', true],
    [{}, 'false', false],
    [{}, 'garbage', true],
    [{}, null, true],
  ])('setting from record %j and local %s → %s', (g, stored, on) => {
    expect(adminOnlySetting(g, stored)).toBe(on);
  });
});
