// The board's working copy of the leads and every sales action on it. The
// list changes at once and is stored; contact-backed leads are mirrored into
// their contacts, and a write the platform did not take is reported with the
// lead's name rather than left to be undone quietly at the next read.

import { shallowRef } from 'vue';
import { closingStage, isClosingStage, type CrmStage } from './stages';
import { contractFollowUp, idList, isContactLeadId, type FollowUp, type Lead, type Rec } from './leads';
import { callNote, followUpDoneNote, lostNote, LOST_REASONS, textNote, touchpointNote, wonNote } from './notes';
import type { Outcome } from './requests';

export type NoticeType = 'positive' | 'negative' | 'warning' | 'info';

export interface OutreachEntry {
  type: string;
  outcome: string;
  note: string;
  milestoneDay?: number;
}

export interface AddLeadForm {
  company: string;
  contact: string;
  email: string;
  phone: string;
  value: number;
  stageId: string;
  note: string;
  tags: string[];
}

export interface BoardEnv {
  org(): string;
  me(): string;
  now(): number;
  t(s: string): string;
  stages(): readonly CrmStage[];
  notify(type: NoticeType, message: string, undo?: () => void): void;
  writeField(id: string, key: string, value: string): Promise<Outcome>;
  updateStage(id: string, stageId: string): Promise<Outcome>;
  /** Deletes a contact; resolves with the error text, "" when done. */
  deleteContact(id: string): Promise<string>;
  sendText(to: string, body: string, leadId: string): Promise<Outcome>;
  addNote(contactId: string, content: string): Promise<Outcome>;
  /** The organisation's tags; `createTag` makes a missing one and resolves with its id. */
  tags(): readonly { i?: string; n?: string }[];
  createTag(name: string): Promise<string | null>;
  /** The page's contact list learns a contact's new fields. */
  patchContact(id: string, patch: Rec): void;
  logOutreach(leadId: string, entry: OutreachEntry): void;
  /** Stores the list; false when it could not be stored. */
  saveLeads(list: Lead[]): boolean;
  saveRemoved(ids: string[]): boolean;
  removed(): Set<string>;
  /** A lead's contact changed (the `contact-updated` event). */
  changed(id: string): void;
}

const errorOf = (r: Outcome) => (r.ok ? '' : r.error);

export function createBoard(env: BoardEnv) {
  const leads = shallowRef<Lead[]>([]);
  let storageWarned = false;
  const t = env.t;

  const find = (id: string) => leads.value.find((l) => l.id === id);
  const nameOf = (l: Lead) => l.company || l.contact || t('Lead');
  const stageTitle = (l: Lead) => env.stages().find((s) => s.id === l.stageId)?.title ?? '';

  /** Replaces the list and stores it; a list that cannot be stored warns once. */
  function commit(next: Lead[]): void {
    leads.value = next;
    if (!env.saveLeads(next) && !storageWarned) {
      storageWarned = true;
      env.notify('warning', t('Leads cannot be stored in this browser; leads not linked to a contact will be lost on reload.'));
    }
  }

  function update(id: string, patch: Partial<Lead>): Lead | undefined {
    let out: Lead | undefined;
    commit(leads.value.map((l) => (l.id === id ? (out = { ...l, ...patch }) : l)));
    return out;
  }

  /** Writes contact fields (and extra calls); one negative notice naming the lead when any fails. */
  async function mirror(l: Lead, fields: [string, string][], extra: Promise<Outcome>[] = []): Promise<boolean> {
    if (!isContactLeadId(l.id)) return true;
    env.patchContact(l.id, Object.fromEntries(fields));
    const results = await Promise.all([...fields.map(([k, v]) => env.writeField(l.id, k, v)), ...extra]);
    const failed = results.find((r) => !r.ok);
    env.changed(l.id);
    if (failed) env.notify('negative', t('Could not save changes to') + ' ' + nameOf(l) + ': ' + errorOf(failed));
    return !failed;
  }

  /** Logs an outreach; a note on a contact lead is also its comment field, as the dialer does. */
  function outreach(l: Lead, entry: OutreachEntry): void {
    env.logOutreach(l.id, entry);
    const at = env.now();
    update(l.id, { lastContactedAt: at, lastContactType: entry.type, lastContactNote: entry.note });
    if (entry.note && isContactLeadId(l.id)) void mirror(l, [['cm', entry.note]]);
  }

  /** A journal note; the notice says whether it was stored. */
  async function journal(l: Lead, content: string, done: string, doneWithNote: string): Promise<void> {
    if (!isContactLeadId(l.id)) {
      env.notify('positive', done);
      return;
    }
    const r = await env.addNote(l.id, content);
    if (r.ok) env.notify('positive', doneWithNote);
    else env.notify('warning', done + ' — ' + t('the journal note was not saved') + ': ' + r.error);
  }

  /** Tag ids for a lead in a stage: "Demo Booked" for demo or meeting stages (no cold-lead tag), "Customer - Active" when won. */
  async function tagIds(l: Lead, stage: CrmStage | undefined, won: boolean): Promise<string[]> {
    const tags = env.tags();
    const byName = (n: string) => tags.find((x) => String(x.n ?? '').toLowerCase() === n.toLowerCase());
    let ids = l.tags.slice();
    const want: string[] = [];
    const title = String(stage?.title ?? '').toLowerCase();
    if (title.includes('demo') || title.includes('meeting')) {
      const cold = tags.filter((x) => String(x.n ?? '').trim().toLowerCase() === 'cold lead').map((x) => x.i);
      ids = ids.filter((id) => !cold.includes(id));
      want.push('Demo Booked');
    }
    if (won) want.push('Customer - Active');
    for (const name of want) {
      const id = byName(name)?.i ?? (await env.createTag(name));
      if (id && !ids.includes(id)) ids.push(id);
    }
    return ids;
  }

  /** Moves a lead to a stage (no closing-stage rule: the drop handler decides that). */
  async function move(id: string, stageId: string): Promise<void> {
    const l = find(id);
    const stage = env.stages().find((s) => s.id === stageId);
    if (!l || !stage) return;
    const stgCd = Math.floor(env.now() / 1000);
    const title = stage.title.toLowerCase();
    const followUp: FollowUp | null = !l.followUp && (title.includes('proposal') || title.includes('contract')) ? contractFollowUp(env.now()) : l.followUp;
    const tags = await tagIds(l, stage, false);
    const moved = update(id, { stageId, stg_cd: stgCd, ls: stage.value, followUp, tags })!;
    const fields: [string, string][] = [
      ['stg', stageId],
      ['stg_cd', String(stgCd)],
      ['t', tags.join('||')],
      ['ls', String(stage.value)],
    ];
    if (followUp !== l.followUp && followUp) fields.push(['fup', JSON.stringify(followUp)]);
    env.notify('positive', nameOf(moved) + ' ' + t('moved to') + ' ' + stage.title);
    await mirror(moved, fields, isContactLeadId(id) ? [env.updateStage(id, stageId)] : []);
  }

  /** A dropped card: an active lead dropped on a closing stage asks for the won dialog instead. */
  function dropOn(id: string, stage: CrmStage): 'won-dialog' | 'moved' | 'none' {
    const l = find(id);
    if (!l || l.stageId === stage.id) return 'none';
    if (l.status === 'active' && isClosingStage(stage)) return 'won-dialog';
    void move(id, stage.id);
    return 'moved';
  }

  async function close(id: string, o: { status: 'won' | 'lost'; value: number; reason?: string; note?: string }): Promise<void> {
    const l = find(id);
    const stage = closingStage(env.stages());
    if (!l || !stage) return;
    const now = env.now();
    const note = (o.note ?? '').trim();
    const reason = o.reason || 'other';
    const outcome = o.status === 'won' ? { status: 'won' as const, closedAt: now, note } : { status: 'lost' as const, reason, closedAt: now, note };
    const tags = o.status === 'won' ? await tagIds(l, stage, true) : l.tags;
    const next = update(id, { status: o.status, value: o.value, stageId: stage.id, ls: stage.value, outcome, tags })!;
    const fields: [string, string][] = [
      ['dst', o.status],
      ['stg', stage.id],
      ['ls', String(stage.value)],
      ['lv', String(o.value)],
      ['dlr', o.status === 'lost' ? reason : ''],
    ];
    if (o.status === 'won') fields.push(['t', tags.join('||')]);
    const written = mirror(next, fields);
    if (o.status === 'won') {
      const head = '🎉 ' + t('Deal WON!') + ' ' + nameOf(next) + ' (' + next.value.toLocaleString('en-US', { style: 'currency', currency: 'USD', maximumFractionDigits: 0 }) + ')';
      await journal(next, wonNote(t, next, note), head, head);
    } else {
      const label = t(LOST_REASONS.find((r) => r.value === reason)?.label ?? reason);
      const head = t('Deal marked as Lost') + ': ' + nameOf(next);
      await journal(next, lostNote(t, next, label, note), head, head);
    }
    await written;
  }

  async function reopen(id: string): Promise<void> {
    const stages = env.stages();
    const stage = stages[1] ?? stages[0];
    const l = find(id);
    if (!l || !stage) return;
    const next = update(id, { status: 'active', outcome: null, stageId: stage.id, ls: stage.value })!;
    env.notify('positive', t('Deal reopened and moved to') + ' "' + stage.title + '"');
    await mirror(next, [
      ['dst', 'active'],
      ['stg', stage.id],
      ['ls', String(stage.value)],
    ]);
  }

  async function archive(id: string, on = true): Promise<void> {
    const l = find(id);
    if (!l) return;
    const next = update(id, { archived: on, la: on ? 1 : 0 })!;
    if (on) env.notify('info', cardTitle(next) + ' ' + t('archived'), () => void archive(id, false));
    else env.notify('positive', cardTitle(next) + ' ' + t('restored to pipeline'));
    await mirror(next, [['la', on ? '1' : '0']]);
  }

  const cardTitle = (l: Lead) => l.contact || l.company || t('Lead');

  /** Removal: off the board for good; the contact is deleted or its pipeline fields cleared. */
  async function remove(id: string, deleteContact: boolean, restricted: boolean): Promise<void> {
    const l = find(id);
    if (!l) return;
    if (deleteContact && restricted) {
      env.notify('negative', t('You do not have permission to delete contacts.'));
      return;
    }
    const removed = env.removed();
    removed.add(id);
    env.saveRemoved([...removed]);
    commit(leads.value.filter((x) => x.id !== id));
    if (!isContactLeadId(id)) {
      env.notify('positive', t('Lead removed from pipeline'));
      return;
    }
    if (deleteContact) {
      const err = await env.deleteContact(id);
      env.changed(id);
      if (err) env.notify('negative', t('Could not delete') + ' ' + nameOf(l) + ': ' + err);
      else env.notify('positive', t('Contact permanently deleted'));
      return;
    }
    env.notify('positive', t('Lead removed from pipeline'));
    await mirror(l, [
      ['stg', ''],
      ['ls', '0'],
      ['lv', '0'],
      ['fup', ''],
      ['la', '0'],
    ]);
  }

  async function setFollowUp(id: string, f: { due: number; task: string } | null): Promise<void> {
    const l = find(id);
    if (!l) return;
    const followUp: FollowUp | null = f ? { due: f.due, d: Math.floor(f.due / 1000), task: f.task.trim() || 'Follow up', done: false } : null;
    const next = update(id, { followUp })!;
    env.notify('positive', followUp ? t('Follow-up set for') + ' ' + (l.company || l.contact) : t('Follow-up task cleared'));
    await mirror(next, [['fup', followUp ? JSON.stringify(followUp) : '']]);
  }

  async function markFollowUp(id: string, done: boolean): Promise<void> {
    const l = find(id);
    if (!l?.followUp) return;
    const followUp = { ...l.followUp, done };
    const next = update(id, { followUp })!;
    const written = mirror(next, [['fup', JSON.stringify(followUp)]]);
    if (!done) env.notify('info', t('Follow-up marked active'));
    else {
      outreach(next, { type: 'manual', outcome: 'Follow-up Completed', note: followUp.task });
      await journal(next, followUpDoneNote(t, next, stageTitle(next), followUp), t('Follow-up marked as completed'), t('Follow-up marked as completed & note added!'));
    }
    await written;
  }

  async function saveNote(id: string, note: string): Promise<void> {
    const next = update(id, { note: note.trim() });
    if (!next) return;
    env.notify('positive', t('Deal note saved'));
    await mirror(next, [['nt', note.trim()]]);
  }

  async function logCall(id: string, outcomeLabel: string, notes: string): Promise<void> {
    const l = find(id);
    if (!l) return;
    outreach(l, { type: 'call', outcome: outcomeLabel, note: notes.trim() });
    await journal(l, callNote(t, l, stageTitle(l), outcomeLabel, notes), t('Call logged'), t('Call logged & note added to journal!'));
  }

  /** Sends a text; a refused send is reported and nothing is logged. Resolves true when sent. */
  async function text(id: string, message: string): Promise<boolean> {
    const l = find(id);
    if (!l) return false;
    if (!l.phone) {
      env.notify('warning', t('This contact has no phone number to text.'));
      return false;
    }
    if (!message.trim()) {
      env.notify('warning', t('Please write a message before sending.'));
      return false;
    }
    const r = await env.sendText(l.phone, message, l.id);
    if (!r.ok) {
      env.notify('negative', t('Failed to send text') + ': ' + r.error);
      return false;
    }
    outreach(l, { type: 'text', outcome: 'SMS Sent', note: message });
    const who = l.contact || l.company;
    await journal(l, textNote(t, l, stageTitle(l), message, false), who + ': ' + t('Text sent'), who + ': ' + t('Text sent & note added to journal!'));
    return true;
  }

  async function logExternalText(id: string, message: string): Promise<void> {
    const l = find(id);
    if (!l) return;
    outreach(l, { type: 'text', outcome: 'SMS Outreach (External)', note: message });
    await journal(l, textNote(t, l, stageTitle(l), message, true), t('Text logged'), t('Text logged & note added to journal!'));
  }

  async function doneForToday(id: string): Promise<void> {
    const l = find(id);
    if (!l) return;
    outreach(l, { type: 'manual', outcome: 'Touchpoint Completed for Today', note: '' });
    await journal(l, touchpointNote(t, l, stageTitle(l)), t('Marked Done for Today'), t('Marked Done for Today') + ' & ' + t('note added to journal!'));
  }

  async function updateValue(id: string, value: number): Promise<void> {
    const next = update(id, { value });
    if (next) await mirror(next, [['lv', String(value)]]);
  }

  /** Adds a lead from the add form: linked to a contact (its id) or free-standing ("l_" + now), at the top. */
  async function add(form: AddLeadForm, linked: Rec | null): Promise<Lead> {
    const now = env.now();
    const stage = env.stages().find((s) => s.id === form.stageId) ?? env.stages()[0];
    const linkedId = linked ? String(linked.id ?? linked.i ?? '') : '';
    const id = linkedId || 'l_' + now;
    const removed = env.removed();
    if (removed.delete(id)) env.saveRemoved([...removed]);
    const owners = linked ? idList(linked.ow) : [];
    const lead: Lead = {
      id,
      org: env.org(),
      stageId: stage?.id ?? '',
      ls: stage?.value,
      company: form.company.trim(),
      contact: form.contact.trim() || 'New Contact',
      email: form.email.trim(),
      phone: form.phone.trim(),
      tags: form.tags.slice(),
      ow: owners.length ? owners : [env.me()].filter(Boolean),
      value: Number(form.value) || 0,
      archived: false,
      status: 'active',
      note: form.note.trim(),
      followUp: null,
      stg_cd: Math.floor(now / 1000),
      createdAt: now,
    };
    commit([lead, ...leads.value.filter((l) => l.id !== id)]);
    env.notify('positive', t('Lead added') + ': ' + nameOf(lead));
    const fields: [string, string][] = [
      ['stg', lead.stageId],
      ['ls', String(stage?.value ?? 0)],
      ['lv', String(lead.value)],
    ];
    if (lead.company) fields.push(['cp', lead.company]);
    fields.push(['stg_cd', String(lead.stg_cd)]);
    await mirror(lead, fields);
    return lead;
  }

  return { leads, commit, find, add, move, dropOn, close, reopen, archive, remove, setFollowUp, markFollowUp, saveNote, logCall, text, logExternalText, doneForToday, updateValue };
}

export type Board = ReturnType<typeof createBoard>;
