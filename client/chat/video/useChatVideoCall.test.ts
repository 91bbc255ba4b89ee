import { describe, expect, it, vi } from 'vitest';
import { useChatVideoCall, type ChatVideoDeps } from './useChatVideoCall';
import type { ConversationRow } from '../types';

const CONTACT = '683972005c75ab2b4176c22a';

function page(opts: { row?: ConversationRow | null; text?: string; note?: string | null } = {}) {
  let box = opts.text ?? '';
  let row: ConversationRow | null = opts.row === undefined ? { id: 'c1', n: 'Olivia Hartley', tc: '14155551000', x: CONTACT } : opts.row;
  const deps: ChatVideoDeps = {
    row: () => row,
    composer: () => ({ currentText: () => box, onInsertAiReply: (t, replace) => (box = replace ? t : `${box}\n\n${t}`) }),
    agentName: () => '',
    readNote: vi.fn(async () => (opts.note === undefined ? 'Prefers mornings.' : opts.note)),
    writeNote: vi.fn(async () => ({ ok: true })),
    notify: vi.fn(),
    t: (s) => s,
    linkOrigin: 'https://s.example.io',
    newRoom: () => 'meet-abc123-x',
  };
  const video = useChatVideoCall(deps);
  return { video, deps, box: () => box, select: (r: ConversationRow | null) => (row = r) };
}

describe('starting a call from the conversation', () => {
  it('adds the invitation after the draft and opens the call screen for the room', () => {
    const { video, box } = page({ text: 'Hi Olivia' });
    video.startWebRtcCall(true);
    expect(box()).toBe('Hi Olivia\n\nClick here to join a secure 1-on-1 video call with our team: https://s.example.io/meet/meet-abc123-x?name=Olivia%20Hartley');
    expect(video.showWebRtcModal.value).toBe(true);
    expect(video.webRtcRoomId.value).toBe('meet-abc123-x');
    expect([video.webRtcUserName.value, video.webRtcRemoteName.value]).toEqual(['Agent', 'Olivia Hartley']);
  });

  it('without an open conversation nothing happens', () => {
    const { video, box } = page({ row: null });
    video.startWebRtcCall(true);
    expect(video.showWebRtcModal.value).toBe(false);
    expect(box()).toBe('');
  });
});

describe('after the call', () => {
  it('a connected call adds its line after the contact note, once, and says so', async () => {
    const { video, deps, select } = page();
    video.startWebRtcCall(true);
    // The agent opened another conversation meanwhile: the line still goes to the called contact.
    select({ id: 'c2', n: 'Liam', x: '000000000000000000000000' });
    await video.handleWebRtcCallEnded({ duration: 65, durationFormatted: '01:05', roomId: 'meet-abc123-x' });
    expect(deps.writeNote).toHaveBeenCalledTimes(1);
    expect(deps.writeNote).toHaveBeenCalledWith(CONTACT, 'Prefers mornings.\nVideo Call completed (Duration: 01:05)');
    expect(deps.notify).toHaveBeenCalledWith({ type: 'info', message: 'Video Call completed (Duration: 01:05)', icon: 'call_end', timeout: 2500 });
  });

  it.each<[string, { row?: ConversationRow; note?: string | null }, number, boolean]>([
    ['a call that never connected writes and shows nothing', {}, 0, false],
    ['a conversation without a contact shows the line and writes nothing', { row: { id: 'c1', n: 'Ann' } }, 30, true],
    ['an unreadable note is not overwritten', { note: null }, 30, true],
  ])('%s', async (_n, opts, duration, shown) => {
    const { video, deps } = page(opts);
    video.startWebRtcCall(true);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await video.handleWebRtcCallEnded({ duration, durationFormatted: '00:30', roomId: 'meet-abc123-x' });
    warn.mockRestore();
    expect(deps.writeNote).not.toHaveBeenCalled();
    expect(vi.mocked(deps.notify).mock.calls.length).toBe(shown ? 1 : 0);
  });
});
