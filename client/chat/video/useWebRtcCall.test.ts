import { afterEach, describe, expect, it, vi } from 'vitest';
import { effectScope, watch } from 'vue';
import { useWebRtcCall, type WebRtcCall } from './useWebRtcCall';
import { FakeBroadcastHub, FakeStream, FakeTrack, fakeEnv, settle, type FakeMedia } from './fakeCall';
import type { SignalMessage } from './signalling';

const ROOM = 'meet-abc123-lq2x9k';

/** An engine on `hub` plus a channel of the same room through which the test speaks as the other side. */
function engine(hub = new FakeBroadcastHub(), prefix = 'me') {
  const media = fakeEnv(hub, prefix);
  const scope = effectScope();
  const call = scope.run(() => useWebRtcCall(media.env))!;
  const other = hub.channel(`quillmere_meet_${ROOM}`);
  const heard: SignalMessage[] = [];
  other.onmessage = (ev) => heard.push(ev.data as SignalMessage);
  let n = 0;
  const say = async (msg: Partial<SignalMessage>) => {
    other.postMessage({ id: `other-${++n}`, from: 'other-side', ...msg });
    await settle();
  };
  return { hub, media, call, scope, say, heard };
}

const states = (call: WebRtcCall) => {
  const seen: string[] = [];
  watch(call.callState, (s) => seen.push(s), { flush: 'sync' });
  return seen;
};

afterEach(() => vi.useRealTimers());

describe('call engine signalling', () => {
  it('a "join" from the other side is answered with an offer by the side waiting', async () => {
    const { call, say, heard, media } = engine();
    await call.startCall(ROOM, true, 'Agent Ann', 'Customer');
    await settle();
    expect(heard.map((m) => m.type)).toEqual(['join']);
    expect(heard[0]).toMatchObject({ sender: 'Agent Ann' });
    expect(media.peers[0].channels.map((c) => c.label)).toEqual(['quillmere-dc']);

    await say({ type: 'join', sender: 'Bob' });
    expect(call.hasRemoteParticipant.value).toBe(true);
    expect(call.remoteParticipantName.value).toBe('Bob');
    expect(heard.map((m) => m.type)).toEqual(['join', 'offer']);
    expect(heard[1].sdp).toEqual({ type: 'offer', sdp: 'v=0 offer' });
    expect(media.peers[0].localDescription?.type).toBe('offer');
  });

  it('an offer rings, is answered, and the call is connected', async () => {
    const { call, say, heard, media } = engine();
    await call.joinCall(ROOM, true, 'Guest');
    const seen = states(call);
    await say({ type: 'offer', sender: 'Agent Ann', sdp: { type: 'offer', sdp: 'remote offer' } });
    expect(seen).toEqual(['ringing', 'connected']);
    expect(call.remoteParticipantName.value).toBe('Agent Ann');
    expect(media.peers[0].remoteDescription).toEqual({ type: 'offer', sdp: 'remote offer' });
    expect(heard.map((m) => m.type)).toEqual(['join', 'answer']);
    expect(heard[1].sdp?.type).toBe('answer');
    // The receiving side made no data channel of its own.
    expect(media.peers[0].channels).toEqual([]);
  });

  it('an answer is applied only while an offer is out; a stable connection ignores it', async () => {
    const { call, say, media } = engine();
    await call.startCall(ROOM);
    await say({ type: 'answer', sdp: { type: 'answer', sdp: 'stray' } });
    expect(media.peers[0].remoteDescription).toBeNull();
    expect(call.callState.value).toBe('calling');

    await say({ type: 'join', sender: 'Bob' });
    await say({ type: 'answer', sdp: { type: 'answer', sdp: 'real' } });
    expect(media.peers[0].remoteDescription).toEqual({ type: 'answer', sdp: 'real' });
    expect(call.callState.value).toBe('connected');
  });

  it('candidates are added once the description is there, in arrival order', async () => {
    const { call, say, media } = engine();
    await call.joinCall(ROOM);
    const c = (n: number) => ({ candidate: `candidate:${n} 1 udp 1 127.0.0.1 ${5000 + n} typ host`, sdpMid: '0', sdpMLineIndex: 0 });
    await say({ type: 'candidate', candidate: c(1) });
    expect(media.peers[0].candidates).toEqual([]);
    await say({ type: 'offer', sdp: { type: 'offer', sdp: 'o' } });
    await say({ type: 'candidate', candidate: c(2) });
    await say({ type: 'candidate' });
    expect(media.peers[0].candidates.map((x) => x.candidate)).toEqual([c(1).candidate, c(2).candidate]);
  });

  it('a "hangup" ends the call without posting one back', async () => {
    const { call, say, heard } = engine();
    await call.startCall(ROOM);
    await say({ type: 'join', sender: 'Bob' });
    await say({ type: 'hangup', sender: 'Bob' });
    expect(call.callState.value).toBe('ended');
    expect(call.hasRemoteParticipant.value).toBe(false);
    await settle();
    expect(heard.map((m) => m.type)).toEqual(['join', 'offer']);
  });

  it('drops its own messages and any message it already handled', async () => {
    const { call, say, heard, hub } = engine(new FakeBroadcastHub(), 'mine');
    await call.startCall(ROOM, true, 'Agent');
    const offers = () => heard.filter((m) => m.type === 'offer').length;
    // Own `from`, whatever the name.
    await say({ type: 'join', sender: 'Bob', from: 'mine-1' });
    // No `from`: only the name tells, and it is ours.
    await say({ type: 'join', sender: 'Agent', from: undefined });
    expect(offers()).toBe(0);
    expect(call.hasRemoteParticipant.value).toBe(false);
    // The same id twice (both transports carried it): handled once.
    await say({ type: 'join', sender: 'Bob', id: 'dup' });
    await say({ type: 'join', sender: 'Bob', id: 'dup' });
    expect(offers()).toBe(1);
    expect(hub.posted.filter((p) => p.data.type === 'offer').length).toBe(1);
  });

  it('a guest named like the agent still connects, end to end through the room', async () => {
    const hub = new FakeBroadcastHub();
    const agent = engine(hub, 'agent');
    const guest = engine(hub, 'guest');
    await agent.call.startCall(ROOM, true, 'Sam', 'Sam');
    await settle();
    await guest.call.joinCall(ROOM, true, 'Sam');
    await settle(20);
    expect(agent.call.callState.value).toBe('connected');
    expect(guest.call.callState.value).toBe('connected');
    expect(agent.media.peers[0].remoteDescription?.type).toBe('answer');
    expect(guest.media.peers[0].remoteDescription?.type).toBe('offer');
  });
});

describe('call engine connection events', () => {
  it('the data channel opening connects the call and names the other side', async () => {
    const { call, media } = engine();
    await call.startCall(ROOM, true, 'Agent', 'Customer');
    const dc = media.peers[0].channels[0];
    dc.open();
    expect(call.callState.value).toBe('connected');
    expect(call.hasRemoteParticipant.value).toBe(true);
    expect(JSON.parse(dc.sent[0])).toEqual({ type: 'participant_info', name: 'Agent' });
    const cases: Array<[unknown, string]> = [
      ['{"type":"participant_info","name":"<img src=x onerror=alert(1)>"}', '<img src=x onerror=alert(1)>'],
      ['{"type":"participant_info","name":""}', '<img src=x onerror=alert(1)>'],
      ['{"type":"other","name":"X"}', '<img src=x onerror=alert(1)>'],
      ['not json', '<img src=x onerror=alert(1)>'],
      [new ArrayBuffer(2), '<img src=x onerror=alert(1)>'],
      ['{"type":"participant_info","name":"Dana"}', 'Dana'],
    ];
    for (const [data, name] of cases) {
      dc.onmessage?.({ data });
      expect(call.remoteParticipantName.value, String(data)).toBe(name);
    }
  });

  it('remote tracks build one stream; a dropped connection turns quality poor and keeps the call', async () => {
    const { call, media } = engine();
    await call.joinCall(ROOM);
    const peer = media.peers[0];
    const a = new FakeTrack('audio');
    const v = new FakeTrack('video');
    peer.ontrack?.({ track: a as unknown as MediaStreamTrack });
    peer.ontrack?.({ track: v as unknown as MediaStreamTrack });
    expect((call.remoteStream.value as unknown as FakeStream).tracks).toEqual([a, v]);
    expect(call.callState.value).toBe('connected');
    peer.setConnection('disconnected');
    expect(call.networkQuality.value).toBe('poor');
    peer.setConnection('connected');
    expect(call.networkQuality.value).toBe('poor');
    expect(call.callState.value).toBe('connected');
  });

  it('the duration counts whole seconds from connecting and stays readable after the end', async () => {
    vi.useFakeTimers();
    const { call, media } = engine();
    const started = call.startCall(ROOM);
    await vi.runOnlyPendingTimersAsync();
    await started;
    media.peers[0].channels[0].open();
    await vi.advanceTimersByTimeAsync(65_000);
    expect(call.callDurationFormatted.value).toBe('01:05');
    call.endCall();
    await vi.advanceTimersByTimeAsync(5_000);
    expect(call.callDuration.value).toBe(65);
  });
});

describe('call engine media and ending', () => {
  it('asks for media as wanted and says why when refused', async () => {
    const { call, media } = engine();
    await call.joinCall(ROOM, false, 'Guest');
    expect(media.asked[0]).toMatchObject({ video: false, audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true } });
    expect(call.isVideoMuted.value).toBe(true);
    expect(call.isAudioMuted.value).toBe(false);

    media.refuse.next = new Error('Permission denied');
    await expect(call.startCall(ROOM)).rejects.toThrow('Permission denied');
    expect(call.error.value).toBe('Failed to access camera or microphone: Permission denied');
  });

  it('mute switches the first own track; screen sharing swaps the sent video and back', async () => {
    const { call, media } = engine();
    await call.startCall(ROOM);
    const own = media.streams[0];
    const camera = own.getVideoTracks()[0];
    call.toggleAudio();
    expect([own.getAudioTracks()[0].enabled, call.isAudioMuted.value]).toEqual([false, true]);
    call.toggleVideo();
    call.toggleVideo();
    expect([camera.enabled, call.isVideoMuted.value]).toEqual([true, false]);

    const screen = new FakeTrack('video', 'screen');
    media.screen.next = new FakeStream([screen]);
    await call.toggleScreenShare();
    const videoSender = () => media.peers[0].senders.find((s) => s.track?.kind === 'video')!;
    expect(videoSender().track).toBe(screen);
    expect(own.getVideoTracks()).toEqual([screen]);
    expect(call.isScreenSharing.value).toBe(true);
    // The user stops sharing from the browser's own control.
    screen.onended?.();
    await settle();
    expect(screen.stopped).toBe(true);
    expect(videoSender().track).toBe(camera);
    expect(own.getVideoTracks()).toEqual([camera]);
    expect(call.isScreenSharing.value).toBe(false);

    media.screen.next = new Error('cancelled');
    await call.toggleScreenShare();
    expect(call.isScreenSharing.value).toBe(false);
  });

  it('ending releases every track, own, remote and shared screen, and closes connection and channel', async () => {
    const { call, say, heard, media, hub } = engine();
    await call.startCall(ROOM);
    await say({ type: 'join', sender: 'Bob' });
    const peer = media.peers[0];
    const remote = [new FakeTrack('audio'), new FakeTrack('video')];
    for (const t of remote) peer.ontrack?.({ track: t as unknown as MediaStreamTrack });
    const screen = new FakeTrack('video', 'screen');
    media.screen.next = new FakeStream([screen]);
    await call.toggleScreenShare();
    const own = media.streams[0].tracks.concat([]);
    const camera = media.streams[0].getVideoTracks()[0];

    call.endCall(true);
    expect([...own, camera, ...remote, screen].every((t) => t.stopped)).toBe(true);
    expect(peer.closed).toBe(true);
    expect(peer.channels[0].closed).toBe(true);
    expect(call.localStream.value).toBeNull();
    expect(call.remoteStream.value).toBeNull();
    expect([call.callState.value, call.hasRemoteParticipant.value, call.isScreenSharing.value]).toEqual(['ended', false, false]);
    await settle();
    expect(heard.at(-1)?.type).toBe('hangup');
    // Once closed, the channel posts nothing more.
    const before = hub.posted.length;
    call.endCall(true);
    expect(hub.posted.length).toBe(before);
  });

  it('an owner going away ends its call and tells the other side', async () => {
    const { call, scope, heard } = engine();
    await call.startCall(ROOM);
    scope.stop();
    await settle();
    expect(call.callState.value).toBe('ended');
    expect(heard.map((m) => m.type)).toEqual(['join', 'hangup']);
  });
});
