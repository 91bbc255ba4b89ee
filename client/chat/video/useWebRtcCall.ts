// The call engine both sides share: one call state, one peer connection, one
// data channel ("quillmere-dc") and one signalling channel at a time. The
// browser's media, peer connection and transports come from `CallEnv`, so
// tests drive the engine with fakes. Signalling messages are handled one at
// a time in arrival order.

import { computed, getCurrentScope, onScopeDispose, ref, shallowRef, triggerRef } from 'vue';
import { randomBase36, formatDuration, ROOM_ID_RE } from './meetLinks';
import { relayAddress, stunServers } from './config';
import { openRoomChannel, type RoomTransports, type SignalChannel, type SignalMessage, type SocketLike } from './signalling';

export type CallState = 'idle' | 'calling' | 'ringing' | 'connected' | 'ended';
export type NetworkQuality = 'excellent' | 'good' | 'poor';

export const DATA_CHANNEL_LABEL = 'quillmere-dc';

/** What the call screen reports when a call ends. */
export interface CallEndedPayload {
  duration: number;
  durationFormatted: string;
  roomId: string;
}

/** The parts of a data channel the engine uses. */
export interface DataChannelLike {
  readonly readyState: string;
  send(data: string): void;
  close(): void;
  onopen: ((ev: unknown) => void) | null;
  onmessage: ((ev: { data: unknown }) => void) | null;
}

export interface SenderLike {
  readonly track: MediaStreamTrack | null;
  replaceTrack(track: MediaStreamTrack | null): Promise<void>;
}

/** The parts of a peer connection the engine uses. */
export interface PeerLike {
  readonly signalingState: string;
  readonly connectionState: string;
  readonly remoteDescription: RTCSessionDescriptionInit | null;
  readonly localDescription: RTCSessionDescriptionInit | null;
  addTrack(track: MediaStreamTrack, stream: MediaStream): unknown;
  getSenders(): SenderLike[];
  createDataChannel(label: string): DataChannelLike;
  createOffer(): Promise<RTCSessionDescriptionInit>;
  createAnswer(): Promise<RTCSessionDescriptionInit>;
  setLocalDescription(d: RTCSessionDescriptionInit): Promise<void>;
  setRemoteDescription(d: RTCSessionDescriptionInit): Promise<void>;
  addIceCandidate(c: RTCIceCandidateInit): Promise<void>;
  close(): void;
  onicecandidate: ((ev: { candidate: { toJSON(): RTCIceCandidateInit } | null }) => void) | null;
  ontrack: ((ev: { track: MediaStreamTrack }) => void) | null;
  ondatachannel: ((ev: { channel: DataChannelLike }) => void) | null;
  onconnectionstatechange: ((ev: unknown) => void) | null;
}

export interface CallEnv {
  createPeer(config: RTCConfiguration): PeerLike;
  getUserMedia(constraints: MediaStreamConstraints): Promise<MediaStream>;
  getDisplayMedia(): Promise<MediaStream>;
  newStream(): MediaStream;
  transports: RoomTransports;
  iceServers: RTCIceServer[];
  randomId(): string;
}

export const browserCallEnv = (): CallEnv => ({
  createPeer: (config) => new RTCPeerConnection(config) as unknown as PeerLike,
  getUserMedia: (c) => navigator.mediaDevices.getUserMedia(c),
  getDisplayMedia: () => navigator.mediaDevices.getDisplayMedia({ video: true }),
  newStream: () => new MediaStream(),
  transports: {
    broadcast: (name) => (typeof BroadcastChannel === 'function' ? (new BroadcastChannel(name) as unknown as ReturnType<NonNullable<RoomTransports['broadcast']>>) : null),
    relay: (room) => (ROOM_ID_RE.test(room) && typeof WebSocket === 'function' ? (new WebSocket(relayAddress(room)) as unknown as SocketLike) : null),
  },
  iceServers: stunServers(),
  randomId: () => randomBase36(16),
});

const reason = (e: unknown) => (e instanceof Error ? e.message : String(e));

export function useWebRtcCall(overrides: Partial<CallEnv> = {}) {
  const env: CallEnv = { ...browserCallEnv(), ...overrides };

  const localStream = shallowRef<MediaStream | null>(null);
  const remoteStream = shallowRef<MediaStream | null>(null);
  const callState = ref<CallState>('idle');
  const isAudioMuted = ref(false);
  const isVideoMuted = ref(false);
  const isScreenSharing = ref(false);
  const activeCamera = ref<'user' | 'environment'>('user');
  const callDuration = ref(0);
  const callDurationFormatted = computed(() => formatDuration(callDuration.value));
  const networkQuality = ref<NetworkQuality>('excellent');
  const error = ref<string | null>(null);
  const roomId = ref('');
  const userName = ref('User');
  const remoteParticipantName = ref('Remote Participant');
  const hasRemoteParticipant = ref(false);

  // This side's id on the signalling channel: names alone cannot tell two sides apart.
  const from = env.randomId();
  let pc: PeerLike | null = null;
  let dc: DataChannelLike | null = null;
  let channel: SignalChannel | null = null;
  let timer: ReturnType<typeof setInterval> | null = null;
  let cameraTrack: MediaStreamTrack | null = null;
  let screenTrack: MediaStreamTrack | null = null;
  let pendingCandidates: RTCIceCandidateInit[] = [];
  let queue: Promise<void> = Promise.resolve();

  function post(msg: Omit<SignalMessage, 'sender'>): void {
    channel?.post({ ...msg, sender: userName.value });
  }

  function stopTimer(): void {
    if (timer !== null) clearInterval(timer);
    timer = null;
  }

  function restartTimer(): void {
    stopTimer();
    callDuration.value = 0;
    timer = setInterval(() => callDuration.value++, 1000);
  }

  function becomeConnected(restart: boolean): void {
    callState.value = 'connected';
    hasRemoteParticipant.value = true;
    if (restart) restartTimer();
  }

  function stopStream(stream: MediaStream | null): void {
    stream?.getTracks().forEach((t) => t.stop());
  }

  // ---- own media ---------------------------------------------------------------------
  async function acquireMedia(video: boolean, audio: boolean): Promise<MediaStream> {
    stopStream(localStream.value);
    localStream.value = null;
    try {
      const stream = await env.getUserMedia({
        video: video ? { facingMode: activeCamera.value, width: { ideal: 1280 }, height: { ideal: 720 } } : false,
        audio: audio ? { echoCancellation: true, noiseSuppression: true, autoGainControl: true } : false,
      });
      localStream.value = stream;
      isVideoMuted.value = !video;
      isAudioMuted.value = !audio;
      return stream;
    } catch (e) {
      error.value = `Failed to access camera or microphone: ${reason(e)}`;
      throw e;
    }
  }

  // ---- peer connection ---------------------------------------------------------------
  function detach(p: PeerLike): void {
    p.onicecandidate = null;
    p.ontrack = null;
    p.ondatachannel = null;
    p.onconnectionstatechange = null;
  }

  function closePeer(): void {
    if (dc) {
      dc.onopen = null;
      dc.onmessage = null;
      dc.close();
      dc = null;
    }
    if (pc) {
      detach(pc);
      pc.close();
      pc = null;
    }
    pendingCandidates = [];
  }

  function wireDataChannel(ch: DataChannelLike): void {
    dc = ch;
    ch.onopen = () => {
      if (callState.value !== 'connected') becomeConnected(true);
      sendDataMessage({ type: 'participant_info', name: userName.value });
    };
    ch.onmessage = (ev) => {
      if (typeof ev.data !== 'string') return;
      try {
        const m = JSON.parse(ev.data) as unknown;
        if (m && typeof m === 'object' && (m as { type?: unknown }).type === 'participant_info') {
          const name = (m as { name?: unknown }).name;
          if (typeof name === 'string' && name) remoteParticipantName.value = name;
        }
      } catch {
        /* not JSON: nothing to read */
      }
    };
  }

  function makePeer(opening: boolean): PeerLike {
    closePeer();
    const p = env.createPeer({ iceServers: env.iceServers });
    pc = p;
    for (const t of localStream.value?.getTracks() ?? []) p.addTrack(t, localStream.value!);
    if (opening) wireDataChannel(p.createDataChannel(DATA_CHANNEL_LABEL));
    else p.ondatachannel = (ev) => wireDataChannel(ev.channel);
    p.onicecandidate = (ev) => {
      if (ev.candidate) post({ type: 'candidate', candidate: ev.candidate.toJSON() });
    };
    p.ontrack = (ev) => {
      if (!remoteStream.value) remoteStream.value = env.newStream();
      remoteStream.value.addTrack(ev.track);
      triggerRef(remoteStream);
      becomeConnected(true);
    };
    p.onconnectionstatechange = () => {
      const s = p.connectionState;
      if (s === 'connected') {
        callState.value = 'connected';
        hasRemoteParticipant.value = true;
      } else if (s === 'disconnected' || s === 'failed' || s === 'closed') networkQuality.value = 'poor';
    };
    return p;
  }

  async function applyPendingCandidates(p: PeerLike): Promise<void> {
    const list = pendingCandidates;
    pendingCandidates = [];
    for (const c of list) {
      try {
        await p.addIceCandidate(c);
      } catch (e) {
        console.error('Failed to add ICE candidate:', e);
      }
    }
  }

  // ---- signalling --------------------------------------------------------------------
  async function handle(msg: SignalMessage): Promise<void> {
    // Without a sender id only the name tells the sides apart.
    if (!msg.from && msg.sender === userName.value) return;
    switch (msg.type) {
      case 'join': {
        hasRemoteParticipant.value = true;
        remoteParticipantName.value = msg.sender || 'Customer';
        if ((callState.value === 'calling' || callState.value === 'idle') && pc) {
          try {
            const offer = await pc.createOffer();
            await pc.setLocalDescription(offer);
            post({ type: 'offer', sdp: { type: offer.type, sdp: offer.sdp } });
          } catch (e) {
            console.error('Failed to create offer:', e);
          }
        }
        return;
      }
      case 'offer': {
        hasRemoteParticipant.value = true;
        if (msg.sender) remoteParticipantName.value = msg.sender;
        callState.value = 'ringing';
        try {
          const p = pc ?? makePeer(false);
          await p.setRemoteDescription(msg.sdp!);
          await applyPendingCandidates(p);
          const answer = await p.createAnswer();
          await p.setLocalDescription(answer);
          post({ type: 'answer', sdp: { type: answer.type, sdp: answer.sdp } });
          becomeConnected(true);
        } catch (e) {
          console.error('Failed to handle offer:', e);
        }
        return;
      }
      case 'answer': {
        if (!pc || pc.signalingState === 'stable') return;
        try {
          await pc.setRemoteDescription(msg.sdp!);
          await applyPendingCandidates(pc);
          becomeConnected(true);
        } catch (e) {
          console.error('Failed to handle answer:', e);
        }
        return;
      }
      case 'candidate': {
        if (!pc || !msg.candidate) return;
        // A candidate that outruns its description waits for it.
        if (!pc.remoteDescription) {
          pendingCandidates.push(msg.candidate);
          return;
        }
        try {
          await pc.addIceCandidate(msg.candidate);
        } catch (e) {
          console.error('Failed to add ICE candidate:', e);
        }
        return;
      }
      case 'hangup':
        endCall(false);
    }
  }

  function openChannel(room: string): void {
    channel?.close();
    const opened = openRoomChannel(
      room,
      from,
      (msg) => {
        // Only the channel that is open now hands messages on.
        if (channel !== opened) return;
        queue = queue.then(() => handle(msg)).catch((e) => console.error('[WebRTC] signalling failed:', e));
      },
      env.transports,
      env.randomId,
    );
    channel = opened;
  }

  // ---- starting and joining ----------------------------------------------------------
  async function begin(room: string, user: string, isVideo: boolean, opening: boolean): Promise<void> {
    teardown();
    roomId.value = room;
    userName.value = user;
    callState.value = 'calling';
    hasRemoteParticipant.value = false;
    networkQuality.value = 'excellent';
    error.value = null;
    callDuration.value = 0;
    await acquireMedia(isVideo, true);
    openChannel(room);
    makePeer(opening);
    post({ type: 'join' });
  }

  function startCall(room: string, isVideo = true, user = 'Agent', remote = 'Customer'): Promise<void> {
    remoteParticipantName.value = remote;
    return begin(room, user, isVideo, true);
  }

  function joinCall(room: string, isVideo = true, user = 'Guest'): Promise<void> {
    return begin(room, user, isVideo, false);
  }

  // ---- controls ----------------------------------------------------------------------
  function toggleTrack(kind: 'audio' | 'video'): void {
    const stream = localStream.value;
    if (!stream) return;
    const track = kind === 'audio' ? stream.getAudioTracks()[0] : stream.getVideoTracks()[0];
    if (!track) return;
    track.enabled = !track.enabled;
    if (kind === 'audio') isAudioMuted.value = !track.enabled;
    else isVideoMuted.value = !track.enabled;
  }

  async function replaceSent(kind: string, track: MediaStreamTrack | null): Promise<void> {
    for (const s of pc?.getSenders() ?? []) {
      if (s.track?.kind === kind) await s.replaceTrack(track);
    }
  }

  async function stopScreenShare(): Promise<void> {
    const stream = localStream.value;
    if (screenTrack) {
      screenTrack.onended = null;
      screenTrack.stop();
      stream?.removeTrack(screenTrack);
      screenTrack = null;
    }
    if (cameraTrack) {
      stream?.addTrack(cameraTrack);
      await replaceSent('video', cameraTrack);
      cameraTrack = null;
    }
    isScreenSharing.value = false;
    triggerRef(localStream);
  }

  async function toggleScreenShare(): Promise<void> {
    if (isScreenSharing.value) return stopScreenShare();
    let screen: MediaStream;
    try {
      screen = await env.getDisplayMedia();
    } catch (e) {
      console.log('Screen sharing cancelled or failed:', e);
      return;
    }
    const track = screen.getVideoTracks()[0];
    if (!track) return;
    const stream = localStream.value;
    const camera = stream?.getVideoTracks()[0] ?? null;
    if (camera) stream?.removeTrack(camera);
    stream?.addTrack(track);
    // The sender's track is the camera's; replacing it by kind finds it.
    for (const s of pc?.getSenders() ?? []) if (s.track && s.track === camera) await s.replaceTrack(track);
    cameraTrack = camera;
    screenTrack = track;
    track.onended = () => void stopScreenShare();
    isScreenSharing.value = true;
    triggerRef(localStream);
  }

  async function switchCamera(): Promise<void> {
    activeCamera.value = activeCamera.value === 'user' ? 'environment' : 'user';
    const withVideo = !isVideoMuted.value;
    const withAudio = !isAudioMuted.value;
    const stream = await acquireMedia(withVideo, withAudio);
    // The old tracks were stopped: the connection sends the new ones.
    await replaceSent('video', stream.getVideoTracks()[0] ?? null);
    await replaceSent('audio', stream.getAudioTracks()[0] ?? null);
  }

  function sendDataMessage(data: string | object): boolean {
    if (!dc || dc.readyState !== 'open') return false;
    dc.send(typeof data === 'string' ? data : JSON.stringify(data));
    return true;
  }

  // ---- ending ------------------------------------------------------------------------
  function teardown(): void {
    stopTimer();
    stopStream(localStream.value);
    if (screenTrack) screenTrack.onended = null;
    screenTrack?.stop();
    cameraTrack?.stop();
    screenTrack = null;
    cameraTrack = null;
    stopStream(remoteStream.value);
    localStream.value = null;
    remoteStream.value = null;
    closePeer();
    channel?.close();
    channel = null;
  }

  function endCall(notify = true): void {
    if (notify && channel) post({ type: 'hangup' });
    teardown();
    callState.value = 'ended';
    hasRemoteParticipant.value = false;
    isScreenSharing.value = false;
  }

  // An owner that goes away ends its call and tells the other side.
  if (getCurrentScope()) onScopeDispose(() => endCall(true));

  return {
    localStream,
    remoteStream,
    callState,
    isAudioMuted,
    isVideoMuted,
    isScreenSharing,
    activeCamera,
    callDuration,
    callDurationFormatted,
    networkQuality,
    error,
    roomId,
    userName,
    remoteParticipantName,
    hasRemoteParticipant,
    startCall,
    joinCall,
    toggleAudio: () => toggleTrack('audio'),
    toggleVideo: () => toggleTrack('video'),
    toggleScreenShare,
    switchCamera,
    sendDataMessage,
    endCall,
  };
}

export type WebRtcCall = ReturnType<typeof useWebRtcCall>;
