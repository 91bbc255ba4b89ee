// Test fakes of the browser's media, peer connection and signalling transports for
// the call engine's tests: they keep what was asked of them.

import type { CallEnv, DataChannelLike, PeerLike, SenderLike } from './useWebRtcCall';
import type { BroadcastLike, SignalMessage } from './signalling';

export class FakeTrack {
  enabled = true;
  stopped = false;
  onended: (() => void) | null = null;
  constructor(
    readonly kind: 'audio' | 'video',
    readonly label: string = kind,
  ) {}
  stop() {
    this.stopped = true;
  }
}

// The DOM's own MediaStream as base, so that a video element takes it as its source.
const StreamBase = (globalThis.MediaStream ?? class {}) as unknown as new () => object;

export class FakeStream extends StreamBase {
  constructor(public tracks: FakeTrack[] = []) {
    super();
  }
  getTracks() {
    return [...this.tracks];
  }
  getAudioTracks() {
    return this.tracks.filter((t) => t.kind === 'audio');
  }
  getVideoTracks() {
    return this.tracks.filter((t) => t.kind === 'video');
  }
  addTrack(t: FakeTrack) {
    this.tracks.push(t);
  }
  removeTrack(t: FakeTrack) {
    this.tracks = this.tracks.filter((x) => x !== t);
  }
}

export class FakeDataChannel implements DataChannelLike {
  readyState = 'connecting';
  sent: string[] = [];
  onopen: ((ev: unknown) => void) | null = null;
  onmessage: ((ev: { data: unknown }) => void) | null = null;
  closed = false;
  constructor(readonly label: string) {}
  send(d: string) {
    this.sent.push(d);
  }
  close() {
    this.closed = true;
    this.readyState = 'closed';
  }
  open() {
    this.readyState = 'open';
    this.onopen?.({});
  }
}

export class FakePeer implements PeerLike {
  signalingState = 'stable';
  connectionState = 'new';
  remoteDescription: RTCSessionDescriptionInit | null = null;
  localDescription: RTCSessionDescriptionInit | null = null;
  tracks: FakeTrack[] = [];
  senders: Array<{ track: FakeTrack | null; replaceTrack(t: MediaStreamTrack | null): Promise<void> }> = [];
  channels: FakeDataChannel[] = [];
  candidates: RTCIceCandidateInit[] = [];
  closed = false;
  failRemote = false;
  onicecandidate: PeerLike['onicecandidate'] = null;
  ontrack: PeerLike['ontrack'] = null;
  ondatachannel: PeerLike['ondatachannel'] = null;
  onconnectionstatechange: PeerLike['onconnectionstatechange'] = null;
  constructor(readonly config: RTCConfiguration) {}
  addTrack(track: MediaStreamTrack) {
    const t = track as unknown as FakeTrack;
    this.tracks.push(t);
    const sender = {
      track: t as FakeTrack | null,
      async replaceTrack(n: MediaStreamTrack | null) {
        sender.track = n as unknown as FakeTrack | null;
      },
    };
    this.senders.push(sender);
    return sender;
  }
  getSenders() {
    return this.senders as unknown as SenderLike[];
  }
  createDataChannel(label: string) {
    const ch = new FakeDataChannel(label);
    this.channels.push(ch);
    return ch;
  }
  async createOffer() {
    return { type: 'offer' as const, sdp: 'v=0 offer' };
  }
  async createAnswer() {
    return { type: 'answer' as const, sdp: 'v=0 answer' };
  }
  async setLocalDescription(d: RTCSessionDescriptionInit) {
    this.localDescription = d;
    this.signalingState = d.type === 'offer' ? 'have-local-offer' : 'stable';
  }
  async setRemoteDescription(d: RTCSessionDescriptionInit) {
    if (this.failRemote) throw new Error('bad description');
    this.remoteDescription = d;
    this.signalingState = d.type === 'offer' ? 'have-remote-offer' : 'stable';
  }
  async addIceCandidate(c: RTCIceCandidateInit) {
    this.candidates.push(c);
  }
  close() {
    this.closed = true;
  }
  setConnection(state: string) {
    this.connectionState = state;
    this.onconnectionstatechange?.({});
  }
}

/** Broadcast channels of one browser: a message reaches the other channels of the same name. */
export class FakeBroadcastHub {
  posted: Array<{ name: string; data: SignalMessage }> = [];
  private open: Array<{ name: string; ch: BroadcastLike & { closed: boolean } }> = [];
  channel = (name: string): BroadcastLike => {
    const hub = this;
    const ch = {
      closed: false,
      onmessage: null as BroadcastLike['onmessage'],
      postMessage(data: unknown) {
        hub.posted.push({ name, data: data as SignalMessage });
        // Structured clone and delivery in a later task, as browsers do.
        const copy = JSON.parse(JSON.stringify(data)) as unknown;
        for (const o of hub.open) if (o.name === name && o.ch !== ch && !o.ch.closed) setTimeout(() => o.ch.onmessage?.({ data: copy }), 0);
      },
      close() {
        ch.closed = true;
      },
    };
    this.open.push({ name, ch });
    return ch;
  };
  types = () => this.posted.map((p) => p.data.type);
}

export interface FakeMedia {
  env: Partial<CallEnv>;
  peers: FakePeer[];
  streams: FakeStream[];
  asked: MediaStreamConstraints[];
  refuse: { next: Error | null };
  screen: { next: FakeStream | Error | null };
}

/** A fake environment whose broadcast channels go through `hub`; no relay. */
export function fakeEnv(hub: FakeBroadcastHub, prefix = 'id'): FakeMedia {
  const peers: FakePeer[] = [];
  const streams: FakeStream[] = [];
  const asked: MediaStreamConstraints[] = [];
  const refuse = { next: null as Error | null };
  const screen = { next: null as FakeStream | Error | null };
  let n = 0;
  const env: Partial<CallEnv> = {
    createPeer: (cfg) => {
      const p = new FakePeer(cfg);
      peers.push(p);
      return p;
    },
    async getUserMedia(c) {
      asked.push(c);
      if (refuse.next) {
        const e = refuse.next;
        refuse.next = null;
        throw e;
      }
      const s = new FakeStream([...(c.audio ? [new FakeTrack('audio')] : []), ...(c.video ? [new FakeTrack('video')] : [])]);
      streams.push(s);
      return s as unknown as MediaStream;
    },
    async getDisplayMedia() {
      const s = screen.next;
      if (s instanceof Error || !s) throw s ?? new Error('cancelled');
      return s as unknown as MediaStream;
    },
    newStream: () => new FakeStream() as unknown as MediaStream,
    transports: { broadcast: hub.channel, relay: () => null },
    iceServers: [],
    randomId: () => `${prefix}-${++n}`,
  };
  return { env, peers, streams, asked, refuse, screen };
}

/** Lets queued tasks and promise chains run. */
export async function settle(turns = 8): Promise<void> {
  for (let i = 0; i < turns; i++) await new Promise((r) => setTimeout(r, 0));
}
