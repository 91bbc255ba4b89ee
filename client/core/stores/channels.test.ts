import { describe, expect, it } from 'vitest';
import { channelIconCatalogue, getChannelIcon, getChannelName, isEmailChannel, isMetaChannel, resolveOurHandle } from './channels';
import type { ChannelRecord } from './channels';

describe('channel names and icons', () => {
  it.each([
    [' WA ', 'WhatsApp', 'whatsapp'],
    ['zz', 'SMS', 'sms'],
    ['', 'SMS', 'sms'],
    [undefined, 'SMS', 'sms'],
    ['tx', 'SMS', 'sms'],
    ['f', 'Facebook', 'chat_bubble'],
    ['FB', 'Facebook Messenger', 'facebook-messenger'],
    ['sig', 'Signal', 'fab fa-signal-messenger'],
    ['w', 'Webchat', 'desktop_windows'],
    ['web', 'Webchat', 'desktop'],
    ['rbm', 'RCS', 'forum'],
    ['msteams', 'Microsoft Teams External Chat', 'lab la-microsoft'],
  ])('%j → %s / %s', (code, name, icon) => {
    expect(getChannelName(code)).toBe(name);
    expect(getChannelIcon(code)).toBe(icon);
  });

  it('the catalogue carries the icon family, icon and title', () => {
    const cat = channelIconCatalogue();
    expect(cat.tw).toEqual({ i1: '', i2: 'phone_android', t: 'SMS' });
    expect(cat.f).toEqual({ i1: 'lab', i2: 'facebook-messenger', t: 'Facebook Messenger' });
    expect(cat.sig).toEqual({ i1: 'fab', i2: 'signal-messenger', t: 'Signal Messenger' });
    expect(cat.rcs.t).toBe('RCS Messaging');
  });

  it('classifies Meta and e-mail kinds', () => {
    expect(['f', 'ig', 'Instagram'].map(isMetaChannel)).toEqual([true, true, true]);
    expect(isMetaChannel('wa')).toBe(false);
    expect(['gm', 'o', 'email'].map(isEmailChannel)).toEqual([true, true, true]);
    expect(isEmailChannel('o365')).toBe(false);
  });
});

describe('resolveOurHandle', () => {
  const channels: ChannelRecord[] = [
    { c: 'gm', email: 'sales@acme.test', g: 2 },
    { c: 'gm', oc: 'support@acme.test', g: 1 },
    { c: 'o365', oc: 'office@acme.test', g: 1 },
    { c: 'tw', oc: '+15550001', g: 1 },
    { c: 'tw', oc: '+15550002', g: 2 },
  ];

  it.each([
    ['our address matches a channel (case-insensitive)', { c: 'gm', oc: 'SALES@acme.test', tc: 'x@y.z' }, channels, 'sales@acme.test'],
    ['e-mail: same family and inbox', { channel: 'gmail', g: 1, tc: 'x@y.z' }, channels, 'support@acme.test'],
    ['e-mail: inbox from the group list', { c: 'g', gr: [2], tc: 'x@y.z' }, channels, 'sales@acme.test'],
    ['e-mail: the family without an inbox match', { c: 'gm', g: 9, tc: 'x@y.z' }, channels, 'sales@acme.test'],
    ['e-mail: Outlook family includes Microsoft 365', { c: 'outlook', tc: 'x@y.z' }, channels, 'office@acme.test'],
    ['e-mail: any e-mail channel at all', { c: 'e', tc: 'x@y.z' }, channels, 'sales@acme.test'],
    ['e-mail: no channels, own address equals the customer', { c: 'gm', oc: 'a@b.c', tc: 'A@b.c' }, [], '-'],
    ['e-mail: no channels, empty own address', { c: 'gm', tc: 'a@b.c' }, [], '-'],
    ['e-mail: no channels, own address kept', { c: 'gm', oc: 'me@b.c', tc: 'a@b.c' }, [], 'me@b.c'],
    ['other kinds: same code and inbox', { c: 'tw', g: 2 }, channels, '+15550002'],
    ['other kinds: same code', { c: 'tw', g: 7 }, channels, '+15550001'],
    ['other kinds: nothing matches, own address', { c: 'wa', oc: '+1999' }, channels, '+1999'],
    ['other kinds: nothing at all', { c: 'wa' }, channels, '-'],
  ])('%s', (_name, conv, list, want) => {
    expect(resolveOurHandle(conv, list)).toBe(want);
  });
});
