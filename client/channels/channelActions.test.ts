import { describe, expect, it } from 'vitest';
import { editStep, parseClick, setupForCatalogue, stepForClick, voiceStudioRequest } from './channelActions';
import type { ChannelRow } from './channelRecords';

const LIST: ChannelRow[] = [
  { id: 'sms', c: 'tw', oc: '4155550101', _waChanId: 'wa', _sigChanId: '', _rcsChanId: 'rcs', _vaChanId: 'va' },
  { id: 'wa', c: 'wa', oc: '14155550101' },
  { id: 'rcs', c: 'rcs', oc: '14155550101' },
  { id: 'va', c: 'va', oc: '' },
  { id: 'web', c: 'w', oc: 'wc-1' },
];

describe('grid clicks', () => {
  it.each([
    ['addMain', { kind: 'catalogue' }],
    [['edit', 'sms'], { kind: 'edit', id: 'sms' }],
    ['row,wa', { kind: 'edit', id: 'wa' }],
    [['row', ''], { kind: 'catalogue' }],
    [['delete', 'sms'], { kind: 'delete', id: 'sms' }],
    [['openWa', 'sms'], { kind: 'edit', id: 'wa' }],
    [['openRcs', 'sms'], { kind: 'edit', id: 'rcs' }],
    [['openVa', 'sms'], { kind: 'edit', id: 'va' }],
    [['openSig', 'sms'], { kind: 'none' }],
    [['somethingNew', 'sms'], { kind: 'none' }],
  ])('%j → %j', (payload, step) => {
    expect(stepForClick(payload, LIST)).toEqual(step);
  });

  it.each([
    ['addWa', 'whatsapp'],
    ['lab la-whatsapp', 'whatsapp'],
    ['oneClickSignal', 'signal'],
    ['fab fa-signal-messenger', 'signal'],
    ['las la-comment-dots', 'signal'],
    ['addVoiceAgent', 'voice'],
    ['las la-headset', 'voice'],
    ['addRcs', 'rcs'],
    ['forum', 'rcs'],
  ])('%s opens the %s set-up for the row’s number', (action, dialog) => {
    expect(stepForClick([action, 'sms'], LIST)).toEqual({ kind: 'setup', request: { dialog, channel: LIST[0], phone: '4155550101' } });
  });

  it('opens the RCS set-up with nothing preselected for an unknown id', () => {
    expect(stepForClick(['addRcs', 'gone'], LIST)).toEqual({ kind: 'setup', request: { dialog: 'rcs', channel: null, phone: '' } });
  });

  it('reads ids that contain commas only up to the first one', () => {
    expect(parseClick(['ip', '10.0.0.1', 'x'])).toEqual({ action: 'ip', id: '10.0.0.1' });
  });
});

describe('opening a channel', () => {
  it('opens web chat and voice agents in their studios, others in the basic editor, unknown ids nowhere', () => {
    expect(editStep('web', LIST)).toEqual({ kind: 'studio', request: { dialog: 'webchat', channel: LIST[4] } });
    expect(editStep('va', LIST)).toEqual({ kind: 'studio', request: { dialog: 'voice', channel: LIST[3] } });
    expect(editStep('wa', LIST)).toEqual({ kind: 'basic', index: 1 });
    expect(editStep('nope', LIST)).toBeNull();
  });

  it('opens the voice studio on its conversations tab for the named channel, else the first agent', () => {
    expect(voiceStudioRequest(LIST, 'va', 'call-9')).toEqual({ dialog: 'voice', tab: 'conversations', channel: LIST[3], callId: 'call-9' });
    expect(voiceStudioRequest(LIST, 'missing', '')).toEqual({ dialog: 'voice', tab: 'conversations', channel: LIST[3] });
  });
});

describe('catalogue choices', () => {
  it.each([
    ['sms', { dialog: 'sms' }],
    ['va', { dialog: 'voice', channel: null }],
    ['smtp_broadcast', { dialog: 'email', tab: 'broadcast' }],
    ['o365', { dialog: 'email', tab: 'o365' }],
    ['instagram', { dialog: 'social', tab: 'meta' }],
    ['facebook', { dialog: 'social', tab: 'meta' }],
    ['twitter', { dialog: 'social', tab: 'twitter' }],
    ['telegram_business', { dialog: 'telegram', tab: 'business' }],
    ['msteams', { dialog: 'workplace', tab: 'teams' }],
    ['gbr', { dialog: 'google', tab: 'reviews' }],
    ['viber', { dialog: 'globalApps', tab: 'viber' }],
    ['webchat', { dialog: 'webchat', channel: null }],
    ['unknown', null],
  ])('%s', (id, request) => {
    expect(setupForCatalogue(id)).toEqual(request);
  });
});
