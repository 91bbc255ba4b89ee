import { describe, expect, test } from 'vitest';
import type { ConversationRow } from '../types';
import { applyMessage, interpretFrame, noticeStyle, noticeTexts, type FrameContext } from './realtime';

const ME = 'u-me';
const ORG = 'org-1';
const SHOWN = 'a'.repeat(24);
const OTHER = 'b'.repeat(24);

function ctx(over: Partial<FrameContext> = {}): FrameContext {
  const rows: ConversationRow[] = [
    { id: SHOWN, c: 'w', n: 'Visitor Vera' },
    { id: OTHER, c: 'tw', n: 'Sam Sms' },
  ];
  return { userId: ME, orgId: ORG, shownId: SHOWN, hasFocus: true, findRow: (id) => rows.find((r) => r.id === id), ...over };
}

const kindsOf = (frame: unknown, c = ctx()) => interpretFrame(frame, c).map((a) => a.kind);

describe('frames in rule order', () => {
  test.each<[string, unknown, string[]]>([
    ['not an object', 'hello', ['ignore']],
    ['assistant traffic, even shaped as a message', { oc: 'ai-copilot', c: OTHER, i: 'm1', b: 'hi' }, ['ignore']],
    ['presence answer', { a: 'presence', presence: { u2: 'online' } }, ['presence']],
    ['contact presence', { type: 'user:presence', presence: { u2: 'offline' } }, ['presence']],
    ['presence without a map', { action: 'presence' }, ['ignore']],
    ['keep-alive', { a: 'pong' }, ['ignore']],
    ['throttling notice', { throttling_active: true, c: OTHER, i: 'm1', b: 'x' }, ['ignore']],
    ['typing in a web chat', { type: 'typing', c: SHOWN, s: 'visitor', typing: true }, ['typing']],
    ['typing by myself', { type: 'typing', c: SHOWN, f: ME }, ['ignore']],
    ['typing on SMS (no indicators)', { type: 'typing', c: OTHER, s: 'x' }, ['ignore']],
    ['typing without a conversation', { type: 'typing', s: 'x' }, ['ignore']],
    ['delivery state', { type: 'msg_status', c: OTHER, i: 'm1', st: 'read' }, ['thread']],
    ['a reply replacing its pending bubble', { c: OTHER, i: 'm2', b: 'sent text', rpi: 'tmp-1' }, ['thread']],
    ['read receipt in b', { b: 'chat_read', c: OTHER }, ['read']],
    ['contact created, then nothing else applies', { type: 'contact_created', contact: { id: 'c1' } }, ['contact', 'ignore']],
    ['contacts merged', { type: 'contacts_merged', primaryId: 'p', secondaryId: 's' }, ['reload']],
    ['reload command in b', { b: 'reload_chats' }, ['reload']],
    ['avatar update', { type: 'avatar_update', c: OTHER, x: 'c1', p: '/a.png' }, ['avatar']],
    ['conversation head', { a: 'chat_head', id: OTHER, n: 'Renamed' }, ['head']],
    ['any other kind', { a: 'something_new', c: OTHER, i: 'm1', b: 'x' }, ['ignore']],
    ['message without an id', { c: OTHER, b: 'x' }, ['ignore']],
    ['message without text or media', { c: OTHER, i: 'm1' }, ['ignore']],
    ['internal message', { c: 'topic', i: 'm1', b: 'x', oc: 'it' }, ['internal']],
    ['another organisation', { c: OTHER, i: 'm1', b: 'x', os: 'ORG-2' }, ['ignore']],
    ['same organisation, other case', { c: OTHER, i: 'm1', b: 'x', os: 'ORG-1' }, ['message']],
    ['media only', { c: OTHER, i: 'm1', me: '/m.jpg' }, ['message']],
  ])('%s', (_name, frame, expected) => {
    expect(kindsOf(frame)).toEqual(expected);
  });

  test('a read receipt names its constituents, else its conversation', () => {
    expect(interpretFrame({ type: 'chat_read', c: 'x', constituentIds: ['a', 'b'] }, ctx())).toEqual([{ kind: 'read', ids: ['a', 'b'] }]);
    expect(interpretFrame({ action: 'chat_read', c: 'x' }, ctx())).toEqual([{ kind: 'read', ids: ['x'] }]);
  });

  test('a typing frame names the typer from the frame, else the row, else "Contact"; typing 0 ends it', () => {
    expect(interpretFrame({ type: 'typing', c: SHOWN, s: 'v1', name: 'Vic' }, ctx())[0]).toMatchObject({ name: 'Vic', userId: 'v1', typing: true });
    expect(interpretFrame({ type: 'typing', c: SHOWN, f: 'v1', typing: '0' }, ctx())[0]).toMatchObject({ name: 'Visitor Vera', typing: false });
    expect(interpretFrame({ type: 'typing', c: 'c'.repeat(24), chan: 'wa' }, ctx())[0]).toMatchObject({ name: 'Contact', userId: 'user' });
  });

  test('a transcript travels with its thread event', () => {
    expect(interpretFrame({ type: 'msg_transcript', c: OTHER, i: 'm1', tr: 'hello there' }, ctx())[0]).toMatchObject({ transcript: 'hello there' });
  });
});

describe('what counts as unread', () => {
  const counted = (frame: Record<string, unknown>, over: Partial<FrameContext> = {}) => {
    const [action] = interpretFrame({ i: 'm1', b: 'hi', ...frame }, ctx(over));
    return action.kind === 'message' ? action.counted : null;
  };
  test.each<[string, Record<string, unknown>, Partial<FrameContext>, boolean]>([
    ['another conversation', { c: OTHER }, {}, true],
    ['the shown conversation while the window has focus', { c: SHOWN }, {}, false],
    ['the shown conversation while the window has no focus', { c: SHOWN }, { hasFocus: false }, true],
    ['my own message from another window (s)', { c: OTHER, s: ME }, {}, false],
    ['my own message (f)', { c: OTHER, f: ME }, { hasFocus: false }, false],
  ])('%s', (_n, frame, over, expected) => {
    expect(counted(frame, over)).toBe(expected);
  });
});

describe('applying a new message', () => {
  test('an existing row takes the preview, time and contact fields, and one more unread', () => {
    const rows: ConversationRow[] = [{ id: 'r1', ur: 2, b: 'old', d: 1 }];
    const long = 'x'.repeat(80);
    const { row, created } = applyMessage(rows, { c: 'r1', i: 'm', b: long, d: 50, x: 'c9', p: '/p.png', av: true }, true);
    expect(created).toBe(false);
    expect(row).toMatchObject({ ur: 3, b: 'x'.repeat(70) + '...', d: 50, x: 'c9', p: '/p.png', av: true });
  });
  test('a message that does not count leaves the row read', () => {
    const rows: ConversationRow[] = [{ id: 'r1', ur: 2 }];
    expect(applyMessage(rows, { c: 'r1', i: 'm', me: '/img.jpg', d: 5 }, false).row).toMatchObject({ ur: 0, b: '[Attachment]' });
  });
  test.each<[string, Record<string, unknown>, Partial<ConversationRow>]>([
    ['named after the sender', { n: 'Nora', tc: '+1555', oc: '14155550100', g: 'ib1' }, { n: 'Nora', tc: '+1555', c: 'tw', g: ['ib1'], gr: ['ib1'], ur: 1, ds: 1 }],
    ['named after the handle', { tc: 'visitor-7', oc: 'site.example', gr: ['u1'] }, { n: 'visitor-7', c: 'w', g: [], gr: ['u1'] }],
    ['no name at all', { chan: 'wa' }, { n: 'New Message', tc: '', c: 'wa' }],
    ['the channel field', { channel: 'sig', n: 'Sig' }, { c: 'sig', tc: 'Sig' }],
  ])('an unknown conversation gets a row at the top, %s', (_n, frame, expected) => {
    const rows: ConversationRow[] = [{ id: 'old' }];
    const { created } = applyMessage(rows, { c: 'new', i: 'm', b: 'hello', d: 9, ...frame }, true);
    expect(created).toBe(true);
    expect(rows[0]).toMatchObject({ id: 'new', b: 'hello', d: 9, ...expected });
    expect(rows[1].id).toBe('old');
  });
});

describe('new-message notice', () => {
  test.each<[string, ConversationRow | undefined, Record<string, unknown>, { name: string; text: string }]>([
    ['row name and short text', { n: 'Row Name' }, { n: 'Frame', b: 'hi' }, { name: 'Row Name', text: 'hi' }],
    ['frame name, long text cut at 50', undefined, { n: 'Frame', b: 'y'.repeat(60) }, { name: 'Frame', text: 'y'.repeat(50) + '...' }],
    ['nothing known, media only', undefined, { me: '/a.jpg' }, { name: 'New Message', text: '📷 Attachment' }],
  ])('%s', (_n, row, m, expected) => {
    expect(noticeTexts(row, m)).toEqual(expected);
  });
  test.each<[Record<string, unknown>, string]>([
    [{ t: 'ai-bot', b: 'x' }, 'assistant'],
    [{ chan: 'ai' }, 'assistant'],
    [{ t: 'u2', b: 'x' }, 'teammate'],
    [{ t: 'u2', chan: 'tw' }, 'customer'],
    [{ b: 'x' }, 'customer'],
  ])('style of %j is %s', (m, style) => {
    expect(noticeStyle(m)).toBe(style);
  });
});
