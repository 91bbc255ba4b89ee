// The realtime socket and presence: the socket store pages watch (`wsstore`),
// the connection, the handling of incoming frames, the frames the client
// sends, typing indicators, teammates on a conversation and connection
// statistics. The global store carries the connection and presence state
// (`useRealtime`); the root component starts the socket (`startRealtime`).

export { useWsStore } from './wsstore';
export { useRealtime, senderName, checkSession, createBurstGate, type RealtimeEnv, type UnreadCounters, type ContactPresence } from './realtime';
export { startRealtime } from './start';
export { socketAddress, socketScheme, DEFAULT_WS_PORT } from './address';
export { createConnection, RETRY_START_S, RETRY_STEP_S, OFFLINE_AFTER_MS, type Connection, type SessionCheck } from './connection';
export { handleMessage, handleFrame, type FrameContext } from './handlers';
export {
  GREETING_TEXT,
  TYPING_CHANNELS,
  hasKind,
  isNewMessage,
  isOwnFrame,
  isControlFrame,
  isChannelTypingSupported,
  type Frame,
} from './frames';
export { typingText, collisionStatus, VIEWER_MAX_AGE_MS, TYPER_MAX_AGE_MS, type CollisionStatus, type Participant } from './typing';
export { STATS_URL, STATS_MIN_GAP_MS, STATS_INTERVAL_MS } from './stats';
