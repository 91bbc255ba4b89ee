import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { useThreadStore, type ThreadStore } from '../thread/threadStore';
import type { ConversationRow } from '../types';
import type { NewChatResult } from './newChat';
import { startConversation, type NewConversationEnv } from './newConversation';
import type { Notice } from './sender';

const ME = '64a000000000000000000001';
const SMS_ROW: ConversationRow = { id: '65c000000000000000000001', c: 'tw', tc: '+14155550100', n: 'Olivia' };

const result = (patch: Partial<NewChatResult> = {}): NewChatResult => ({
  channel: 'tw',
  recipient: '(415) 555-0177',
  email: '',
  phone: '4155550177',
  subject: '',
  body: 'Hello \u2014 welcome',
  contactId: '',
  contactName: 'New Person',
  contact: null,
  ...patch,
});

let thread: ThreadStore;
let rows: ConversationRow[];
let notices: Notice[];
let replies: Array<[string, string]>;
let selected: string[];
let queued: unknown[];

function setup(answer: { status?: number; body?: unknown } | Error) {
  const requests: Record<string, string>[] = [];
  const fetch = vi.fn(async (_url: string, init?: RequestInit) => {
    requests.push(Object.fromEntries(new URLSearchParams(String(init?.body))));
    if (answer instanceof Error) throw answer;
    return new Response(JSON.stringify(answer.body ?? {}), { status: answer.status ?? 200 });
  });
  const env: NewConversationEnv = {
    list: {
      rows: () => rows,
      has: (id) => rows.some((r) => r.id === id),
      add: (row) => rows.unshift(row),
      remove: (id) => (rows = rows.filter((r) => r.id !== id)),
      rename: (oldId, newId, channel) => Object.assign(rows.find((r) => r.id === oldId)!, { id: newId }, channel ? { c: channel } : {}),
      select: (id) => void selected.push(id),
    },
    thread,
    outbox: { queueMessage: async (req) => (queued.push(req), { queued: true, item: {} as never }) },
    fetch: fetch as unknown as typeof globalThis.fetch,
    notify: (n) => notices.push(n),
    t: (s) => s,
    sendReply: (row, text) => replies.push([row.id!, text]),
    rowContext: () => ({ channels: [{ c: 'tw', oc: '+15550009999', g: 'inbox-1' }], orgName: 'Harbour', firstInbox: 'inbox-0', now: 1000 }),
    userId: () => ME,
    newTempId: () => 'tmp-first',
  };
  return { env, requests };
}

beforeEach(() => {
  setActivePinia(createPinia());
  thread = useThreadStore();
  thread.configure({ orgId: () => 'org', userId: () => ME, now: () => 1000 });
  rows = [{ ...SMS_ROW }];
  notices = [];
  replies = [];
  selected = [];
  queued = [];
});

describe('starting a conversation', () => {
  it.each(['4155550100', '14155550100', '+1 (415) 555-0100'])('to %s opens the existing SMS conversation and sends there', async (recipient) => {
    const { env, requests } = setup({ body: { ok: true } });
    expect(await startConversation(env, result({ recipient }))).toEqual({ kind: 'reused', id: SMS_ROW.id });
    expect(selected).toEqual([SMS_ROW.id]);
    expect(replies).toEqual([[SMS_ROW.id, 'Hello - welcome']]);
    expect(rows).toHaveLength(1);
    expect(requests).toEqual([]);
  });

  it('makes a row first, sends the first message, and follows the id the platform gives', async () => {
    const { env, requests } = setup({ body: { ok: true, mId: 'msg-1', mid: 'prov-1', chatId: '65c000000000000000000009', channel: 'tw' } });
    const outcome = await startConversation(env, result());
    expect(outcome).toEqual({ kind: 'created', sent: 'sent', id: '65c000000000000000000009' });
    const tempRowId = requests[0].c;
    expect(tempRowId).toMatch(/^ch-[A-Za-z0-9]{21}$/);
    expect(requests).toEqual([{ id: 'tmp-first', c: tempRowId, b: 'Hello - welcome', to: '(415) 555-0177', channel: 'tw', oc: '+15550009999' }]);
    expect(rows[0]).toMatchObject({ id: '65c000000000000000000009', c: 'tw', tc: '(415) 555-0177', n: 'New Person', g: 'inbox-1' });
    expect(selected).toEqual([tempRowId, '65c000000000000000000009']);
    expect(thread.messagesOf('65c000000000000000000009')?.['msg-1']).toMatchObject({ st: 'sent', _sent: true, mi: 'prov-1' });
    expect(thread.messagesOf(tempRowId)).toBeUndefined();
  });

  it('drops its own row when the platform puts the message in a conversation already listed', async () => {
    rows.push({ id: '65c000000000000000000002', c: 'tw', tc: '9995550000' });
    const { env } = setup({ body: { ok: true, mId: 'msg-2', chatId: '65c000000000000000000002' } });
    await startConversation(env, result());
    expect(rows.map((r) => r.id)).toEqual([SMS_ROW.id, '65c000000000000000000002']);
    expect(thread.messagesOf('65c000000000000000000002')?.['msg-2']?.st).toBe('sent');
  });

  it.each([
    [{ status: 200, body: { ok: false, err: 'Number not reachable' } }, 'Message sending failed: Number not reachable. Please verify your channel connection in Settings > Channels.'],
    [{ status: 500, body: { error: 'Gateway error' } }, 'Message sending failed: Gateway error. Please verify your channel connection in Settings > Channels.'],
    [{ status: 400, body: {} }, 'Message sending failed: Failed to dispatch message to carrier.. Please verify your channel connection in Settings > Channels.'],
  ])('removes the row again when the first message is refused (%j)', async (answer, message) => {
    const { env } = setup(answer);
    expect(await startConversation(env, result())).toMatchObject({ kind: 'created', sent: 'failed' });
    expect(rows.map((r) => r.id)).toEqual([SMS_ROW.id]);
    expect(notices).toEqual([{ message, type: 'negative', timeout: 6000, close: 'Dismiss' }]);
  });

  it('keeps the row and the message for the outbox when the platform cannot be reached', async () => {
    const { env, requests } = setup(new TypeError('Failed to fetch'));
    const outcome = await startConversation(env, result());
    expect(outcome).toMatchObject({ kind: 'created', sent: 'queued' });
    const id = (outcome as { id: string }).id;
    expect(rows[0].id).toBe(id);
    // The queued item carries the request that failed, so the outbox sends the same one (own handle included).
    expect(queued).toEqual([
      {
        chatId: id,
        body: 'Hello - welcome',
        to: '(415) 555-0177',
        channel: 'tw',
        tempId: 'tmp-first',
        request: { url: '/proc/sendexternal', fields: Object.entries(requests[0]) },
      },
    ]);
    expect(Object.fromEntries((queued[0] as { request: { fields: string[][] } }).request.fields)).toMatchObject({ id: 'tmp-first', c: id, oc: '+15550009999' });
    expect(thread.messagesOf(id)?.['tmp-first']).toMatchObject({ st: 'sending', deliveryStatus: 'queued' });
  });

  it('sends e-mail threads with their subject and no placeholder handle', async () => {
    const { env, requests } = setup({ body: { ok: true, mId: 'm' } });
    env.rowContext = () => ({ channels: [], orgName: '', firstInbox: 'inbox-0', now: 1 });
    await startConversation(env, result({ channel: 'sig', recipient: '+4915112345678', body: 'Hallo' }));
    expect(requests[0]).not.toHaveProperty('oc'); // "channel" is a stand-in, not a handle
    await startConversation(env, result({ channel: 'gm', recipient: 'ann@example.com', subject: 'Quote', body: 'Hi Ann' }));
    expect(requests[1]).toMatchObject({ sub: 'Quote', to: 'ann@example.com', oc: 'inbox@mail.quillmere.invalid', channel: 'gm' });
    expect(requests[1].c).toMatch(/^gm-/);
  });
});
