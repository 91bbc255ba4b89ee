// Channels whose customers see (and send) typing indicators.

const TYPING_CHANNELS = new Set([
  'w', 'web', 'wc', 'webchat', 'it', 'int', 'internal', 'wa', 'whatsapp', 'f', 'fb', 'facebook', 'ig', 'ins',
  'instagram', 'tg', 'telegram', 'tgb', 'telegram_business', 'slack', 'sl', 'sc', 'msteams', 'teams', 'mst', 'mt',
  'sig', 'signal',
]);

/** Whether a channel carries typing indicators; a conversation without a channel code does. */
export function isChannelTypingSupported(code: unknown): boolean {
  const c = typeof code === 'string' ? code.trim().toLowerCase() : '';
  return c === '' || TYPING_CHANNELS.has(c);
}
