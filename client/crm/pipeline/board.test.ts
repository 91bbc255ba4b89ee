import { describe, expect, it, vi } from 'vitest';
import { createBoard, type BoardEnv } from './board';
import { defaultStages } from '../fields/stages';
import type { Lead } from './leads';
import type { Outcome } from './requests';

const ID = 'a'.repeat(24);
const OK: Outcome = { ok: true, answer: { ok: true } };
const lead = (over: Partial<Lead> = {}): Lead => ({
  id: ID, org: 'o', stageId: 's1', ls: 1, company: 'Acme', contact: 'Ann Lee', phone: '16285550100', tags: ['tg1'], ow: [], value: 900, archived: false, status: 'active', note: '', followUp: null, ...over,
});

function setup(over: Partial<BoardEnv> = {}, stages = defaultStages()) {
  const notices: [string, string][] = [];
  const outreach: unknown[] = [];
  const writes: [string, string][] = [];
  const undo: (() => void)[] = [];
  const env: BoardEnv = {
    org: () => 'o',
    me: () => 'me',
    now: () => new Date(2026, 5, 1, 12).getTime(),
    t: (s) => s,
    stages: () => stages,
    notify: (type, message, u) => {
      notices.push([type, message]);
      if (u) undo.push(u);
    },
    writeField: vi.fn(async (_id: string, k: string, v: string) => (writes.push([k, v]), OK)),
    updateStage: vi.fn(async () => OK),
    deleteContact: vi.fn(async () => ''),
    sendText: vi.fn(async () => OK),
    addNote: vi.fn(async () => OK),
    tags: () => [{ i: 'tg1', n: 'Cold lead' }, { i: 'tg2', n: 'Customer - Active' }],
    createTag: vi.fn(async (n: string) => (n === 'Demo Booked' ? 'tg9' : null)),
    patchContact: vi.fn(),
    logOutreach: (_id, e) => outreach.push(e),
    saveLeads: () => true,
    saveRemoved: () => true,
    removed: () => new Set(),
    changed: vi.fn(),
    ...over,
  };
  const board = createBoard(env);
  board.commit([lead()]);
  return { board, env, notices, outreach, writes, undo };
}

describe('moving leads', () => {
  it('writes stg, stg_cd, ls and the tag ids joined by "||", and calls the stage change', async () => {
    const { board, env, writes, notices } = setup();
    await board.move(ID, 's3');
    const sec = String(Math.floor(env.now() / 1000));
    expect(writes).toEqual([['stg', 's3'], ['stg_cd', sec], ['t', 'tg1'], ['ls', '3']]);
    expect(env.updateStage).toHaveBeenCalledWith(ID, 's3');
    expect(board.find(ID)).toMatchObject({ stageId: 's3', ls: 3, stg_cd: Number(sec) });
    expect(notices).toEqual([['positive', 'Acme moved to Qualified']]);
    expect(env.changed).toHaveBeenCalledWith(ID);
  });

  it('a demo stage adds "Demo Booked" (made when missing) and drops the cold-lead tag; a contract stage gets its follow-up', async () => {
    const stages = [...defaultStages().slice(0, 2), { id: 's5', value: 5, title: 'Demo Meeting', order: 2 }, { id: 's6', value: 6, title: 'Contract sent', order: 3 }];
    const { board, env, writes } = setup({}, stages);
    await board.move(ID, 's5');
    expect(env.createTag).toHaveBeenCalledWith('Demo Booked');
    expect(writes).toContainEqual(['t', 'tg9']);
    writes.length = 0;
    await board.move(ID, 's6');
    const fup = JSON.parse(writes.find(([k]) => k === 'fup')![1]);
    expect(fup).toEqual({ due: new Date(2026, 5, 3, 10).getTime(), d: new Date(2026, 5, 3, 10).getTime() / 1000, task: 'Check in on contract approval', done: false });
  });

  it('a drop on "Closed" asks for the won dialog for an active lead and only moves a won one', async () => {
    const { board } = setup();
    const closed = defaultStages()[3];
    expect(board.dropOn(ID, closed)).toBe('won-dialog');
    expect(board.find(ID)!.stageId).toBe('s1');
    board.commit([lead({ status: 'won', stageId: 's2' })]);
    expect(board.dropOn(ID, closed)).toBe('moved');
    await vi.waitFor(() => expect(board.find(ID)!.stageId).toBe('s4'));
    expect(board.find(ID)!.status).toBe('won');
  });

  it.each<[string, Outcome]>([
    ['refused', { ok: false, error: 'Write refused (simulated)' }],
    ['HTTP error', { ok: false, error: 'HTTP 500' }],
  ])('a stage change the platform %s names the lead in a negative notice', async (_n, failure) => {
    const { board, notices } = setup({ updateStage: vi.fn(async () => failure) });
    await board.move(ID, 's2');
    expect(notices).toContainEqual(['negative', 'Could not save changes to Acme: ' + (failure.ok ? '' : failure.error)]);
  });
});

describe('closing, archiving and removing', () => {
  it('won: closing stage, outcome, "Customer - Active", journal note, notice after the note', async () => {
    const { board, env, writes, notices } = setup();
    await board.close(ID, { status: 'won', value: 1500, note: 'Signed' });
    expect(board.find(ID)).toMatchObject({ status: 'won', value: 1500, stageId: 's4', outcome: { status: 'won', note: 'Signed' } });
    expect(writes).toEqual(expect.arrayContaining([['dst', 'won'], ['stg', 's4'], ['ls', '4'], ['lv', '1500'], ['t', 'tg1||tg2']]));
    expect(vi.mocked(env.addNote).mock.calls[0][1]).toMatch(/^### 🏆 Deal WON!\n\*\*Contact:\*\* Ann Lee\n\*\*Company:\*\* Acme\n\*\*Value:\*\* \$1,500\n\*\*Notes:\*\* Signed$/);
    expect(notices).toEqual([['positive', '🎉 Deal WON! Acme ($1,500)']]);
  });

  it('lost keeps the reason; reopen goes to the second stage', async () => {
    const { board, writes, notices } = setup();
    await board.close(ID, { status: 'lost', value: 900, reason: 'timing' });
    expect(writes).toContainEqual(['dlr', 'timing']);
    expect(board.find(ID)!.outcome).toMatchObject({ status: 'lost', reason: 'timing' });
    await board.reopen(ID);
    expect(board.find(ID)).toMatchObject({ status: 'active', stageId: 's2' });
    expect(notices.at(-1)).toEqual(['positive', 'Deal reopened and moved to "Contacted"']);
  });

  it('archive offers Undo, which restores', async () => {
    const { board, writes, undo, notices } = setup();
    await board.archive(ID);
    expect(board.find(ID)!.archived).toBe(true);
    undo[0]();
    await vi.waitFor(() => expect(board.find(ID)!.archived).toBe(false));
    expect(writes).toEqual([['la', '1'], ['la', '0']]);
    expect(notices.map((n) => n[1])).toEqual(['Ann Lee archived', 'Ann Lee restored to pipeline']);
  });

  it('removal from the pipeline clears the contact fields; deleting needs permission', async () => {
    const removed = new Set<string>();
    const { board, env, writes, notices } = setup({ removed: () => removed });
    await board.remove(ID, true, true);
    expect(notices).toEqual([['negative', 'You do not have permission to delete contacts.']]);
    expect(board.leads.value).toHaveLength(1);
    await board.remove(ID, false, true);
    expect(board.leads.value).toEqual([]);
    expect(removed.has(ID)).toBe(true);
    expect(writes).toEqual([['stg', ''], ['ls', '0'], ['lv', '0'], ['fup', ''], ['la', '0']]);
    expect(env.deleteContact).not.toHaveBeenCalled();
  });

  it('a list that cannot be stored warns once', () => {
    const { board, notices } = setup({ saveLeads: () => false });
    board.commit([]);
    board.commit([lead()]);
    expect(notices.filter(([type]) => type === 'warning')).toHaveLength(1);
  });
});

describe('outreach', () => {
  it.each<[string, Outcome]>([
    ['refused', { ok: false, error: 'Carrier rejected the message' }],
    ['HTTP error', { ok: false, error: 'HTTP 502' }],
    ['network', { ok: false, error: 'Network error' }],
  ])('a text the platform %s is reported and nothing is logged', async (_n, failure) => {
    const { board, env, outreach, notices } = setup({ sendText: vi.fn(async () => failure) });
    expect(await board.text(ID, 'Hi there')).toBe(false);
    expect(notices).toEqual([['negative', 'Failed to send text: ' + (failure.ok ? '' : failure.error)]]);
    expect(outreach).toEqual([]);
    expect(env.addNote).not.toHaveBeenCalled();
  });

  it('a sent text logs "SMS Sent", the note, and only then says "note added"', async () => {
    const { board, env, outreach, notices, writes } = setup();
    expect(await board.text(ID, 'Hi there')).toBe(true);
    expect(env.sendText).toHaveBeenCalledWith('16285550100', 'Hi there', ID);
    expect(outreach).toEqual([{ type: 'text', outcome: 'SMS Sent', note: 'Hi there' }]);
    expect(writes).toContainEqual(['cm', 'Hi there']);
    expect(vi.mocked(env.addNote).mock.calls[0][1]).toContain('### 💬 Text Message Sent');
    expect(notices).toEqual([['positive', 'Ann Lee: Text sent & note added to journal!']]);
  });

  it('a call whose journal note is refused keeps the outreach and says the note was not saved', async () => {
    const { board, outreach, notices } = setup({ addNote: vi.fn(async () => ({ ok: false, error: 'HTTP 500' }) as Outcome) });
    await board.logCall(ID, 'No Answer', '');
    expect(outreach).toEqual([{ type: 'call', outcome: 'No Answer', note: '' }]);
    expect(notices).toEqual([['warning', 'Call logged — the journal note was not saved: HTTP 500']]);
  });

  it('texts need a phone and a message', async () => {
    const { board, env, notices } = setup();
    board.commit([lead({ phone: '' })]);
    await board.text(ID, 'x');
    board.commit([lead()]);
    await board.text(ID, '  ');
    expect(notices.map((n) => n[1])).toEqual(['This contact has no phone number to text.', 'Please write a message before sending.']);
    expect(env.sendText).not.toHaveBeenCalled();
  });
});
