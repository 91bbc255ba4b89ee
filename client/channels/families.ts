// Channel kind codes grouped into families: one family per catalogue tile, so
// a connected channel counts under exactly one tile, and the channel page can
// ask which family a record belongs to (SMS numbers, voice agents, ...).

export const CHANNEL_FAMILIES = {
  sms: ['tw', 'tx', 'cd', 'z', 'bw', 'sw', 'sms', 'mms'],
  voice: ['va', 'voice', 'voice_agent'],
  whatsapp: ['wa', 'whatsapp'],
  signal: ['sig', 'signal'],
  instagram: ['ig', 'ins', 'instagram'],
  facebook: ['f', 'fb', 'facebook'],
  webchat: ['w', 'web'],
  gmail: ['gm', 'g', 'gmail'],
  o365: ['o', 'outlook', 'o365'],
  imap: ['e', 'email', 'imap'],
  smtp_broadcast: ['smtp', 'smtpb', 'smtpbc'],
  telegram: ['tg', 'telegram'],
  telegram_business: ['tgb', 'telegram_business'],
  tiktok: ['tt', 'tiktok'],
  linkedin: ['li', 'linkedin', 'inmail'],
  twitter: ['t', 'twitter', 'x'],
  slack: ['slack', 'sl', 'sc'],
  msteams: ['msteams', 'teams', 'mst', 'mt'],
  gbp: ['gbp', 'gbm', 'google_business'],
  gbr: ['gbr', 'gr', 'google_reviews'],
  line: ['line', 'ln'],
  wechat: ['wc', 'wechat', 'wx'],
  viber: ['vb', 'viber'],
  rcs: ['rcs', 'rbm'],
} as const satisfies Record<string, readonly string[]>;

export type ChannelFamily = keyof typeof CHANNEL_FAMILIES;

const FAMILY_BY_CODE = new Map<string, ChannelFamily>();
for (const [family, codes] of Object.entries(CHANNEL_FAMILIES) as [ChannelFamily, readonly string[]][]) {
  for (const code of codes) FAMILY_BY_CODE.set(code, family);
}

/** A kind code as records carry it, compared without case or surrounding spaces. */
export const normCode = (code: unknown): string => (typeof code === 'string' ? code.trim().toLowerCase() : '');

/** The family (catalogue id) of a kind code; null for codes no family holds. */
export function familyOf(code: unknown): ChannelFamily | null {
  return FAMILY_BY_CODE.get(normCode(code)) ?? null;
}

export const isFamily = (code: unknown, family: ChannelFamily): boolean => familyOf(code) === family;

/** How many of the given channels belong to each family; families without channels are absent. */
export function countByFamily(channels: readonly { c?: unknown }[] | null | undefined): Partial<Record<ChannelFamily, number>> {
  const counts: Partial<Record<ChannelFamily, number>> = {};
  for (const ch of Array.isArray(channels) ? channels : []) {
    const family = ch && typeof ch === 'object' ? familyOf(ch.c) : null;
    if (family) counts[family] = (counts[family] ?? 0) + 1;
  }
  return counts;
}
