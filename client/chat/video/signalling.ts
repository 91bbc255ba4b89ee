// The signalling channel of a call room. Messages go out on two transports
// at once: a BroadcastChannel (pages of the same browser and origin) and the
// platform's relay WebSocket (the agent's window and the customer's browser,
// also when the agent's page is the desktop program's bundle, another origin).
// A message may so arrive twice: each carries a random `id` and is handled
// once; each side has a random `from` and drops what it sent itself.

export type SignalType = 'join' | 'offer' | 'answer' | 'candidate' | 'hangup';

export interface SignalMessage {
  type: SignalType;
  /** The sending side's user name. */
  sender?: string;
  sdp?: RTCSessionDescriptionInit;
  candidate?: RTCIceCandidateInit;
  id?: string;
  from?: string;
}

/** The part of a BroadcastChannel used here. */
export interface BroadcastLike {
  postMessage(data: unknown): void;
  close(): void;
  onmessage: ((ev: { data: unknown }) => void) | null;
}

/** The part of a WebSocket used here. */
export interface SocketLike {
  readonly readyState: number;
  send(data: string): void;
  close(): void;
  onopen: ((ev: unknown) => void) | null;
  onmessage: ((ev: { data: unknown }) => void) | null;
  onclose: ((ev: unknown) => void) | null;
  onerror: ((ev: unknown) => void) | null;
}

export interface SignalChannel {
  post(msg: SignalMessage): void;
  close(): void;
}

export interface RoomTransports {
  /** A broadcast channel of that name, or null where there is none. */
  broadcast?: (name: string) => BroadcastLike | null;
  /** A relay socket for the room, or null when the room has no relay. */
  relay?: (roomId: string) => SocketLike | null;
}

const TYPES = new Set<SignalType>(['join', 'offer', 'answer', 'candidate', 'hangup']);
const OPEN = 1;
const CONNECTING = 0;
/** How many handled ids are remembered: far more than one call exchanges. */
const SEEN_LIMIT = 2000;

export const channelName = (roomId: string) => `quillmere_meet_${roomId}`;

const isObject = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);
const optText = (v: unknown) => (typeof v === 'string' ? v : undefined);

/** A signalling message read from either transport; null for anything malformed. */
export function parseSignal(raw: unknown): SignalMessage | null {
  let v = raw;
  if (typeof v === 'string') {
    try {
      v = JSON.parse(v) as unknown;
    } catch {
      return null;
    }
  }
  if (!isObject(v) || typeof v.type !== 'string' || !TYPES.has(v.type as SignalType)) return null;
  const msg: SignalMessage = { type: v.type as SignalType };
  const sender = optText(v.sender);
  if (sender !== undefined) msg.sender = sender;
  const id = optText(v.id);
  if (id) msg.id = id;
  const from = optText(v.from);
  if (from) msg.from = from;
  if (v.type === 'offer' || v.type === 'answer') {
    const sdp = v.sdp;
    if (!isObject(sdp) || typeof sdp.sdp !== 'string' || sdp.type !== v.type) return null;
    msg.sdp = { type: v.type as RTCSdpType, sdp: sdp.sdp };
  }
  if (v.type === 'candidate' && v.candidate !== undefined && v.candidate !== null) {
    const c = v.candidate;
    if (!isObject(c) || typeof c.candidate !== 'string') return null;
    msg.candidate = {
      candidate: c.candidate,
      sdpMid: typeof c.sdpMid === 'string' ? c.sdpMid : null,
      sdpMLineIndex: typeof c.sdpMLineIndex === 'number' ? c.sdpMLineIndex : null,
      ...(typeof c.usernameFragment === 'string' ? { usernameFragment: c.usernameFragment } : {}),
    };
  }
  return msg;
}

/**
 * Opens the room's channel on every transport there is. `from` is this side's
 * random id; `onMessage` receives each other side's message once, in arrival order.
 */
export function openRoomChannel(
  roomId: string,
  from: string,
  onMessage: (msg: SignalMessage) => void,
  transports: RoomTransports,
  newId: () => string,
): SignalChannel {
  const seen = new Set<string>();
  let closed = false;
  const remember = (id: string) => {
    seen.add(id);
    if (seen.size > SEEN_LIMIT) seen.delete(seen.values().next().value as string);
  };

  function receive(raw: unknown): void {
    if (closed) return;
    const msg = parseSignal(raw);
    if (!msg) {
      console.warn('[WebRTC] dropped a malformed signalling message');
      return;
    }
    if (msg.from && msg.from === from) return;
    if (msg.id) {
      if (seen.has(msg.id)) return;
      remember(msg.id);
    }
    onMessage(msg);
  }

  let bc: BroadcastLike | null = null;
  try {
    bc = transports.broadcast?.(channelName(roomId)) ?? null;
  } catch (e) {
    console.warn('[WebRTC] no broadcast channel:', e);
  }
  if (bc) bc.onmessage = (ev) => receive(ev.data);

  let ws: SocketLike | null = null;
  // Messages posted while the relay connects are sent once it is open.
  let waiting: string[] = [];
  try {
    ws = transports.relay?.(roomId) ?? null;
  } catch (e) {
    console.warn('[WebRTC] no signalling relay:', e);
  }
  if (ws) {
    ws.onopen = () => {
      for (const text of waiting) ws?.send(text);
      waiting = [];
    };
    ws.onmessage = (ev) => receive(ev.data);
    // Without the relay the broadcast channel still serves pages of this browser.
    ws.onclose = () => {
      waiting = [];
      ws = null;
    };
    ws.onerror = () => console.warn('[WebRTC] signalling relay unavailable');
  }

  return {
    post(msg) {
      if (closed) return;
      const out: SignalMessage = { ...msg, id: newId(), from };
      remember(out.id!);
      try {
        bc?.postMessage(out);
      } catch (e) {
        console.warn('[WebRTC] broadcast failed:', e);
      }
      if (!ws) return;
      const text = JSON.stringify(out);
      if (ws.readyState === OPEN) ws.send(text);
      else if (ws.readyState === CONNECTING) waiting.push(text);
    },
    close() {
      if (closed) return;
      closed = true;
      if (bc) {
        bc.onmessage = null;
        bc.close();
      }
      if (ws) {
        const s = ws;
        const last = waiting;
        ws = null;
        waiting = [];
        s.onmessage = null;
        // What was posted last (a "hangup") still goes out: data sent before close is delivered.
        if (s.readyState === CONNECTING) {
          s.onopen = () => {
            for (const text of last) s.send(text);
            s.close();
          };
        } else s.close();
      }
    },
  };
}
