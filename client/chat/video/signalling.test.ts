import { describe, expect, it, vi } from 'vitest';
import { openRoomChannel, parseSignal, type SignalMessage, type SocketLike } from './signalling';

describe('reading a signalling message', () => {
  const offer = { type: 'offer' as const, sdp: 'v=0' };
  it.each<[string, unknown, Partial<SignalMessage> | null]>([
    ['a join as text', '{"type":"join","sender":"Ann","id":"1","from":"f"}', { type: 'join', sender: 'Ann', id: '1', from: 'f' }],
    ['an offer object', { type: 'offer', sdp: offer }, { type: 'offer', sdp: offer }],
    ['markup in the sender stays text', { type: 'join', sender: '<img src=x onerror=alert(1)>' }, { type: 'join', sender: '<img src=x onerror=alert(1)>' }],
    ['a candidate keeps only its fields', { type: 'candidate', candidate: { candidate: 'c', sdpMid: 0, sdpMLineIndex: 0, x: 1 } }, { type: 'candidate', candidate: { candidate: 'c', sdpMid: null, sdpMLineIndex: 0 } }],
    ['a candidate message without one (end of candidates)', { type: 'candidate' }, { type: 'candidate' }],
    ['a sender that is no text is dropped', { type: 'hangup', sender: { n: 1 }, id: 7 }, { type: 'hangup' }],
    ['not JSON', '{"type":"join"', null],
    ['JSON but no object', '[1,2]', null],
    ['null', null, null],
    ['an unknown type', { type: 'kick' }, null],
    ['an offer without a description', { type: 'offer' }, null],
    ['an answer carrying an offer', { type: 'answer', sdp: offer }, null],
    ['a candidate that is no object', { type: 'candidate', candidate: 'c' }, null],
  ])('%s', (_name, raw, expected) => {
    const got = parseSignal(raw);
    if (expected === null) expect(got).toBeNull();
    else expect(got).toEqual(expected);
  });
});

class FakeSocket implements SocketLike {
  readyState = 0;
  sent: string[] = [];
  closed = false;
  onopen: SocketLike['onopen'] = null;
  onmessage: SocketLike['onmessage'] = null;
  onclose: SocketLike['onclose'] = null;
  onerror: SocketLike['onerror'] = null;
  send(d: string) {
    this.sent.push(d);
  }
  close() {
    this.closed = true;
    this.readyState = 3;
  }
  open() {
    this.readyState = 1;
    this.onopen?.({});
  }
}

describe('the room channel over the relay', () => {
  it('sends what was posted while connecting once open, with an id and this side\'s `from`', () => {
    const ws = new FakeSocket();
    let n = 0;
    const ch = openRoomChannel('meet-abc123-1', 'me', () => undefined, { relay: () => ws }, () => `m${++n}`);
    ch.post({ type: 'join', sender: 'Ann' });
    expect(ws.sent).toEqual([]);
    ws.open();
    ch.post({ type: 'hangup', sender: 'Ann' });
    expect(ws.sent.map((t) => JSON.parse(t))).toEqual([
      { type: 'join', sender: 'Ann', id: 'm1', from: 'me' },
      { type: 'hangup', sender: 'Ann', id: 'm2', from: 'me' },
    ]);
    ch.close();
    expect(ws.closed).toBe(true);
  });

  it('malformed frames are dropped without an error and later good ones still arrive', () => {
    const ws = new FakeSocket();
    const got: SignalMessage[] = [];
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    openRoomChannel('meet-abc123-1', 'me', (m) => got.push(m), { relay: () => ws }, () => 'x');
    ws.open();
    for (const data of ['', '}{', '"join"', '{"type":"offer","sdp":5}', new Uint8Array([1, 2]), '{"type":"join","sender":"<b>B</b>","id":"1","from":"other"}']) {
      expect(() => ws.onmessage?.({ data })).not.toThrow();
    }
    expect(got).toEqual([{ type: 'join', sender: '<b>B</b>', id: '1', from: 'other' }]);
    expect(warn).toHaveBeenCalledWith('[WebRTC] dropped a malformed signalling message');
    warn.mockRestore();
  });

  it('a hang-up posted just before closing a connecting relay still goes out', () => {
    const ws = new FakeSocket();
    const ch = openRoomChannel('meet-abc123-1', 'me', () => undefined, { relay: () => ws }, () => 'h');
    ch.post({ type: 'hangup' });
    ch.close();
    ws.open();
    expect(ws.sent.map((t) => JSON.parse(t).type)).toEqual(['hangup']);
    expect(ws.closed).toBe(true);
  });
});
