// What each catalogue choice opens, and which inbox a set-up dialog preselects.

import { describe, expect, it } from 'vitest';
import { CATALOGUE_TILES } from './catalogue';
import { SETUP_TABS, preselectedInbox, setupFor, type InboxChoice } from './requests';

describe('setupFor', () => {
  it.each([
    ['sms', { dialog: 'sms' }],
    ['voice', { dialog: 'voice' }],
    ['voice_agent', { dialog: 'voice' }],
    ['va', { dialog: 'voice' }],
    ['signal', { dialog: 'signal' }],
    ['rcs', { dialog: 'rcs' }],
    ['whatsapp', { dialog: 'whatsapp' }],
    ['webchat', { dialog: 'webchat' }],
    ['gmail', { dialog: 'email', tab: 'gmail' }],
    ['o365', { dialog: 'email', tab: 'o365' }],
    ['imap', { dialog: 'email', tab: 'imap' }],
    ['smtp_broadcast', { dialog: 'email', tab: 'broadcast' }],
    ['instagram', { dialog: 'social', tab: 'meta' }],
    ['facebook', { dialog: 'social', tab: 'meta' }],
    ['tiktok', { dialog: 'social', tab: 'tiktok' }],
    ['linkedin', { dialog: 'social', tab: 'linkedin' }],
    ['twitter', { dialog: 'social', tab: 'twitter' }],
    ['telegram', { dialog: 'telegram', tab: 'bot' }],
    ['telegram_business', { dialog: 'telegram', tab: 'business' }],
    ['slack', { dialog: 'workplace', tab: 'slack' }],
    ['msteams', { dialog: 'workplace', tab: 'teams' }],
    ['gbp', { dialog: 'google', tab: 'chat' }],
    ['gbr', { dialog: 'google', tab: 'reviews' }],
    ['line', { dialog: 'globalApps', tab: 'line' }],
    ['wechat', { dialog: 'globalApps', tab: 'wechat' }],
    ['viber', { dialog: 'globalApps', tab: 'viber' }],
  ])('%s opens %j', (id, want) => {
    expect(setupFor(id)).toEqual(want);
  });

  it.each(['', 'SMS', 'unknown', 'constructor', '__proto__', 'toString'])('%j opens nothing', (id) => {
    expect(setupFor(id)).toBeNull();
  });

  it('opens a set-up for every tile, on a tab its dialog has', () => {
    for (const tile of CATALOGUE_TILES) {
      const req = setupFor(tile.id);
      expect(req, tile.id).not.toBeNull();
      const tabs = (SETUP_TABS as Record<string, readonly { id: string }[]>)[req!.dialog];
      if (req!.tab) expect(tabs.map((t) => t.id), tile.id).toContain(req!.tab);
    }
  });

  it('hands out a fresh request each time', () => {
    const first = setupFor('gmail')!;
    first.tab = 'imap';
    first.phone = '4155550101';
    expect(setupFor('gmail')).toEqual({ dialog: 'email', tab: 'gmail' });
  });
});

describe('preselectedInbox', () => {
  const inbox = (id: string, n: string): InboxChoice => ({ id, n, chanCnt: 0 });
  const sales = inbox('a1', 'Sales');
  const main = inbox('b2', 'Main');
  const support = inbox('c3', 'Support');

  it.each([
    { name: '"Main" wherever it is', list: [sales, main, support], preferred: undefined, want: 'b2' },
    { name: 'the first without "Main"', list: [support, sales], preferred: undefined, want: 'c3' },
    { name: '"Main" only by its exact name', list: [inbox('x', 'main'), inbox('y', 'Main Office')], preferred: undefined, want: 'x' },
    { name: 'the preferred inbox when offered', list: [sales, main], preferred: 'a1', want: 'a1' },
    { name: 'a numeric preferred id', list: [inbox('7', 'Sales'), main], preferred: 7, want: '7' },
    { name: '"Main" when the preferred one is gone', list: [sales, main], preferred: 'zz', want: 'b2' },
    { name: 'nothing from an empty list', list: [], preferred: 'a1', want: '' },
    { name: 'nothing from a missing list', list: null, preferred: undefined, want: '' },
  ])('$name', ({ list, preferred, want }) => {
    expect(preselectedInbox(list, preferred)).toBe(want);
  });
});
