import { describe, expect, it } from 'vitest';
import { normalizedChanges, normalizeInput, recentChannel } from './editorActions';
import { getChannelIcon, getChannelName } from '../../core/stores/channels';

const describeCode = (code: string) => ({ name: getChannelName(code), icon: getChannelIcon(code) });

describe('recentChannel', () => {
  it.each([
    ['the newest conversation\'s kind', [{ c: 'tw', d: 10 }, { c: 'WA', d: 30 }, { c: 'gm', d: 20 }], { p: '1' }, { code: 'wa', name: 'WhatsApp', icon: 'whatsapp' }],
    ['SMS for a phone without conversations', [], { p2: '4155550101', e: 'x@y.z' }, { code: 'tw', name: 'SMS', icon: 'phone_android' }],
    ['Email for an e-mail only', [], { e: 'x@y.z' }, { code: 'gm', name: 'Email', icon: 'mail' }],
    ['none without either', [{ d: 5 }], {}, null],
  ])('%s', (_n, conversations, form, want) => {
    expect(recentChannel(conversations, form, describeCode)).toEqual(want);
  });
});

describe('normalisation', () => {
  const form = { i: 'x', f: 'jo', l: 'BLOGGS', p: '4155550101', e: 'Jo@X.io', c: 'berlin' };

  it('sends the contact under the assistant\'s keys', () => {
    expect(normalizeInput(form)).toEqual({ fn: 'jo', ln: 'BLOGGS', p: '4155550101', e: 'Jo@X.io', a: '', c: 'berlin', s: '', z: '' });
  });

  it('takes only non-empty values that differ', () => {
    const answer = { normalized: { fn: 'Jo', ln: 'Bloggs', p: '4155550101', e: '', c: 'Berlin' } };
    expect(normalizedChanges(form, answer)).toEqual([['f', 'Jo'], ['l', 'Bloggs'], ['c', 'Berlin']]);
    expect(normalizedChanges(form, { ok: true })).toEqual([]);
  });
});
