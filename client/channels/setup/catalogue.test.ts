// The catalogue's content and search, and the families its tiles count.

import { describe, expect, it } from 'vitest';
import { CHANNEL_FAMILIES, countByFamily, familyOf } from '../families';
import { CATALOGUE_CATEGORIES, CATALOGUE_TILES, filterTiles, type CatalogueCategory } from './catalogue';

const ids = (category: CatalogueCategory, query: string | null) => filterTiles(CATALOGUE_TILES, category, query).map((t) => t.id);

describe('catalogue content', () => {
  it('offers the seven categories and the 24 tiles in order', () => {
    expect(CATALOGUE_CATEGORIES.map((c) => [c.id, c.label])).toEqual([
      ['all', 'All Channels'],
      ['sms', 'SMS & Phone'],
      ['social', 'Social Messaging'],
      ['email', 'Email'],
      ['global', 'Global Apps'],
      ['web', 'Web & Google'],
      ['workplace', 'Workplace'],
    ]);
    expect(CATALOGUE_TILES.map((t) => t.title)).toEqual([
      'SMS & MMS', 'Voice Agent', 'WhatsApp', 'Signal Messenger', 'Instagram DM', 'Facebook Messenger', 'Web Chat',
      'Gmail', 'Microsoft 365 / Outlook', 'Custom IMAP / SMTP', 'SMTP Broadcast Relay', 'Telegram Bot', 'Telegram Business',
      'TikTok DM', 'LinkedIn', 'X (Twitter)', 'Slack Connect', 'Microsoft Teams', 'Google Business Chat', 'Google Reviews',
      'LINE', 'WeChat', 'Viber', 'RCS Messaging',
    ]);
    expect(CATALOGUE_TILES.filter((t) => t.featured).map((t) => t.id)).toEqual(['voice', 'whatsapp', 'signal', 'rcs']);
    // Every tile counts a family of its own, so each can show "N Active".
    for (const t of CATALOGUE_TILES) expect(countByFamily(CHANNEL_FAMILIES[t.id].map((c) => ({ c })))).toEqual({ [t.id]: CHANNEL_FAMILIES[t.id].length });
  });
});

describe('catalogue search', () => {
  it.each([
    // Title, description or a keyword containing the query: "mail" is in Gmail's title, in
    // "email" and "mailgun" keywords and in LinkedIn's "InMail", not only the e-mail tiles.
    { query: 'mail', category: 'all', want: ['gmail', 'o365', 'imap', 'smtp_broadcast', 'linkedin'] },
    { query: 'zzz', category: 'all', want: [] },
    { query: '  WhatsApp ', category: 'all', want: ['whatsapp'] },
    { query: 'weixin', category: 'all', want: ['wechat'] }, // keyword only
    { query: 'e2ee', category: 'all', want: ['signal'] }, // keyword only
    { query: 'japan', category: 'all', want: ['line'] }, // description and keyword
    { query: 'meta', category: 'all', want: ['whatsapp', 'instagram', 'facebook'] },
    { query: 'meta', category: 'social', want: ['instagram', 'facebook'] },
    { query: 'google', category: 'web', want: ['gbp', 'gbr'] },
    { query: 'mail', category: 'workplace', want: [] },
  ] as const)('"$query" in $category → $want', ({ query, category, want }) => {
    expect(ids(category, query)).toEqual(want);
  });

  it('shows every tile of the category for an empty or missing query, in order', () => {
    expect(ids('all', '')).toHaveLength(24);
    expect(ids('all', '   ')).toHaveLength(24);
    expect(ids('sms', null)).toEqual(['sms', 'voice', 'rcs']);
    expect(ids('email', '')).toEqual(['gmail', 'o365', 'imap', 'smtp_broadcast']);
    expect(ids('global', '')).toEqual(['whatsapp', 'signal', 'telegram', 'telegram_business', 'line', 'wechat', 'viber']);
    expect(ids('workplace', '')).toEqual(['slack', 'msteams']);
  });
});

describe('channel families', () => {
  it.each([
    ['tw', 'sms'], ['MMS', 'sms'], [' wa ', 'whatsapp'], ['voice_agent', 'voice'], ['inmail', 'linkedin'], ['t', 'twitter'],
    ['x', 'twitter'], ['sc', 'slack'], ['mt', 'msteams'], ['g', 'gmail'], ['o365', 'o365'], ['imap', 'imap'], ['smtpbc', 'smtp_broadcast'],
    ['tgb', 'telegram_business'], ['gr', 'gbr'], ['wx', 'wechat'], ['rbm', 'rcs'], ['it', null], ['', null], [undefined, null], [42, null],
  ])('%j belongs to %s', (code, family) => {
    expect(familyOf(code)).toBe(family);
  });

  it('counts connected channels per family, ignoring unknown codes and malformed records', () => {
    const channels = [
      { c: 'tw' }, { c: 'tx' }, { c: 'SMS' }, { c: 'wa' }, { c: 'whatsapp' }, { c: 'sig' }, { c: 'f' }, { c: 'ig' },
      { c: 'zz' }, {}, { c: null }, null, 'tw',
    ] as unknown as { c?: unknown }[];
    expect(countByFamily(channels)).toEqual({ sms: 3, whatsapp: 2, signal: 1, facebook: 1, instagram: 1 });
    expect(countByFamily(null)).toEqual({});
  });
});
