// What the channel catalogue offers: its categories, its tiles in order, and
// the search over them. Texts are English; the dialog translates them.

import type { ChannelFamily } from '../families';

export type CatalogueCategory = 'all' | 'sms' | 'social' | 'email' | 'global' | 'web' | 'workplace';

export interface CategoryChip {
  id: CatalogueCategory;
  label: string;
  icon: string;
}

export interface CatalogueTile {
  /** Catalogue id, also the family whose channels the tile counts. */
  id: ChannelFamily;
  category: Exclude<CatalogueCategory, 'all'>;
  /** Shown on the tile when no channel of its family is connected. */
  categoryName: string;
  title: string;
  badge: string;
  featured: boolean;
  description: string;
  keywords: readonly string[];
  /** Avatar icon (Quasar icon syntax) and its colour. */
  icon: string;
  color: string;
}

export const CATALOGUE_CATEGORIES: readonly CategoryChip[] = [
  { id: 'all', label: 'All Channels', icon: 'apps' },
  { id: 'sms', label: 'SMS & Phone', icon: 'phone_android' },
  { id: 'social', label: 'Social Messaging', icon: 'share' },
  { id: 'email', label: 'Email', icon: 'email' },
  { id: 'global', label: 'Global Apps', icon: 'public' },
  { id: 'web', label: 'Web & Google', icon: 'language' },
  { id: 'workplace', label: 'Workplace', icon: 'groups' },
];

const tile = (
  id: ChannelFamily,
  category: CatalogueTile['category'],
  categoryName: string,
  title: string,
  badge: string,
  description: string,
  keywords: string,
  icon: string,
  color: string,
  featured = false,
): CatalogueTile => ({ id, category, categoryName, title, badge, featured, description, keywords: keywords.split(', '), icon, color });

export const CATALOGUE_TILES: readonly CatalogueTile[] = [
  tile('sms', 'sms', 'Carrier SMS', 'SMS & MMS', 'Carrier Verified',
    '10DLC local numbers, nationwide toll-free, or text-enable existing landlines',
    'text, sms, mms, phone, number, 10dlc, toll-free, carrier, landline', 'sms', '#1e88e5'),
  tile('voice', 'sms', 'AI Voice', 'Voice Agent', 'Real-Time AI',
    'Real-time conversational AI phone agent with natural speech, call transcription, and 1-click VoIP linking',
    'voice, phone, call, agent, ai, speech, telephony, audio, assistant, voip, realtime', 'support_agent', '#7e57c2', true),
  tile('whatsapp', 'global', 'Messaging', 'WhatsApp', 'Meta Embedded',
    'Connect via Meta Embedded Signup with your business profile or custom credentials',
    'whatsapp, wa, meta, chat, messaging, waba', 'lab la-whatsapp', '#25d366', true),
  tile('signal', 'global', 'Encrypted', 'Signal Messenger', 'Primary Device',
    'Connect your business phone number to the encrypted Signal network. Quillmere operates as the primary device.',
    'signal, messenger, privacy, encryption, chat, e2ee, private, phone', 'fab fa-signal-messenger', '#3a76f0', true),
  tile('instagram', 'social', 'Social', 'Instagram DM', '1-Click OAuth',
    'Direct messages and story replies with professional accounts',
    'instagram, ig, social, dm, direct, meta, stories', 'lab la-instagram', '#d62976'),
  tile('facebook', 'social', 'Social', 'Facebook Messenger', '1-Click OAuth',
    'Customer inquiries from your verified Facebook Business Pages',
    'facebook, fb, messenger, social, meta, page', 'lab la-facebook-messenger', '#1877f2'),
  tile('webchat', 'web', 'Website', 'Web Chat', 'Live Studio',
    'Customizable live chat widget with real-time preview & 1-click install',
    'web, chat, widget, live, site, duda, wordpress, html', 'chat', '#00acc1'),
  tile('gmail', 'email', 'Email', 'Gmail', '1-Click OAuth',
    '1-Click Google Workspace & Gmail synchronization via modern OAuth',
    'gmail, google, workspace, email, mail', 'lab la-google', '#ea4335'),
  tile('o365', 'email', 'Email', 'Microsoft 365 / Outlook', '1-Click OAuth',
    'Exchange Online & Outlook push email with Modern Auth IMAP IDLE',
    'microsoft, 365, office, outlook, exchange, email, mail', 'lab la-microsoft', '#0078d4'),
  tile('imap', 'email', 'Email', 'Custom IMAP / SMTP', 'Auto-Lookup',
    'Connect any mailbox (cPanel, Fastmail, Yahoo, Zoho, private servers)',
    'imap, smtp, custom, email, cpanel, zoho, fastmail, yahoo', 'alternate_email', '#607d8b'),
  tile('smtp_broadcast', 'email', 'Email', 'SMTP Broadcast Relay', 'High Volume',
    'High-volume outbound campaign delivery via SendGrid, Mailgun, SES, or custom relays',
    'smtp, broadcast, bulk, campaign, sendgrid, mailgun, relay, ses', 'campaign', '#f4511e'),
  tile('telegram', 'global', 'Messaging', 'Telegram Bot', 'Official API',
    'Automated support bot connected directly via official BotFather API',
    'telegram, bot, botfather, messaging', 'lab la-telegram', '#229ed9'),
  tile('telegram_business', 'global', 'Messaging', 'Telegram Business', 'Premium Bot',
    'Turn your personal/business Telegram phone number into a support desk',
    'telegram, business, premium, chatbot, support', 'lab la-telegram-plane', '#0088cc'),
  tile('tiktok', 'social', 'Social', 'TikTok DM', '1-Click OAuth',
    'Conversational commerce and customer replies on TikTok for Business',
    'tiktok, dm, social, video, commerce', 'fab fa-tiktok', '#111111'),
  tile('linkedin', 'social', 'Social', 'LinkedIn', '1-Click OAuth',
    'Direct messages and InMail conversations for your profile or Company Page',
    'linkedin, inmail, company, b2b, social', 'lab la-linkedin', '#0a66c2'),
  tile('twitter', 'social', 'Social', 'X (Twitter)', '1-Click OAuth',
    'Receive and reply to Direct Messages directly from your X handle',
    'twitter, x, tweets, dm, social', 'fab fa-x-twitter', '#000000'),
  tile('slack', 'workplace', 'Workplace', 'Slack Connect', 'Shared Channels',
    'Shared external channels & partner collaboration bridged to Quillmere',
    'slack, shared, b2b, partner, collaboration, workplace', 'lab la-slack', '#4a154b'),
  tile('msteams', 'workplace', 'Workplace', 'Microsoft Teams', 'External Chat',
    'Bridge external tenant chats & vendor channels directly into your team inboxes',
    'teams, microsoft, msteams, azure, workplace, b2b', 'lab la-microsoft', '#5059c9'),
  tile('gbp', 'web', 'Google', 'Google Business Chat', 'Search & Maps',
    'Customer chats originating directly from Google Search & Google Maps',
    'google, maps, search, business, profile, chat', 'storefront', '#4285f4'),
  tile('gbr', 'web', 'Google', 'Google Reviews', 'Reputation',
    'Monitor incoming Google Business Profile star ratings & respond immediately',
    'google, reviews, ratings, feedback, reputation, maps', 'star_rate', '#fbbc04'),
  tile('line', 'global', 'Global', 'LINE', 'Official API',
    'Official Account messaging for customers across Japan, Taiwan, and Thailand',
    'line, messaging, japan, taiwan, asia', 'lab la-line', '#06c755'),
  tile('wechat', 'global', 'Global', 'WeChat', 'Official API',
    'Official Account subscriber chat for Chinese market engagement',
    'wechat, weixin, china, asia', 'lab la-weixin', '#07c160'),
  tile('viber', 'global', 'Global', 'Viber', 'Official API',
    'Official Viber Bot for customers across Eastern Europe and Asia',
    'viber, bot, europe', 'lab la-viber', '#7360f2'),
  tile('rcs', 'sms', 'RCS', 'RCS Messaging', 'Google RBM',
    'Verified RCS Business Messaging via direct Google RBM Partner & carrier networks',
    'rcs, google, rich, sms, carrier, rbm', 'forum', '#1a73e8', true),
];

/**
 * The tiles shown for a category and a search text: the query is trimmed and
 * lower-cased; a tile matches when its title or description contains it, or
 * when one of its keywords contains it.
 */
export function filterTiles(
  tiles: readonly CatalogueTile[],
  category: CatalogueCategory,
  query: string | null | undefined,
): CatalogueTile[] {
  const q = String(query ?? '').trim().toLowerCase();
  return tiles.filter((t) => {
    if (category !== 'all' && t.category !== category) return false;
    if (!q) return true;
    return t.title.toLowerCase().includes(q) || t.description.toLowerCase().includes(q) || t.keywords.some((k) => k.includes(q));
  });
}
