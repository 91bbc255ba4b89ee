import { describe, expect, test } from 'vitest';
import { channelClass, channelColor, channelLabel, channelsOf, isMetaBroadcastChannel, selectionForType, typeOfSelection, unmixed } from './channels';

describe('channel classes by normalised kind codes', () => {
  test.each([
    [{ c: 'e' }, 'email'],
    [{ c: 'GM' }, 'email'],
    [{ c: 'smtpbc' }, 'email'],
    [{ c: 'x1', t: 'o365' }, 'email'],
    [{ c: 'zz', from_email: 'a@b.c' }, 'email'],
    [{ c: 'zz', type: 'email' }, 'email'],
    [{ c: 's' }, 'sms'],
    [{ c: 'tw' }, 'sms'],
    [{ c: 'zz', t: '10dlc' }, 'sms'],
    [{ c: 'zz', type: 'sms' }, 'sms'],
    [{ c: 'sig' }, 'meta'],
    [{ c: 'v', type: 'sms' }, 'meta'],
    [{ c: 'fb' }, 'meta'],
    [{}, 'meta'],
  ])('%o is %s', (ch, cls) => {
    expect(channelClass(ch)).toBe(cls);
  });

  test('Meta broadcast channels, labels and colours', () => {
    expect(['f', 'messenger', 'IG', 'wa'].map((c) => isMetaBroadcastChannel({ c }))).toEqual([true, true, true, false]);
    expect(channelLabel({ n: 'Main', oc: '+1415' })).toBe('Main (+1415)');
    expect(channelLabel({ c: 'tw' })).toBe('TW');
    expect(channelLabel({})).toBe('Channel');
    expect(['fb', 'ins', 'whatsapp', 'signal', 'gm', 'o365', 'smtp', 'x', 'tgb', 'tw'].map((c) => channelColor({ c }))).toEqual([
      'blue-8', 'pink-6', 'positive', 'blue-7', 'red-6', 'blue-9', 'teal-7', 'black', 'light-blue-7', 'primary',
    ]);
    expect(channelsOf({ ch: [{ id: 1 }, 'x'] })).toHaveLength(1);
    expect(channelsOf([{ id: 1 }])).toHaveLength(1);
    expect(channelsOf({ ok: false })).toEqual([]);
  });
});

describe('selections never mix e-mail with other channels', () => {
  const chans = [
    { id: 'sms1', c: 'tw' },
    { _id: 'sms2', c: 's' },
    { id: 'mail1', c: 'gm' },
    { id: 'mail2', c: 'e' },
    { id: 'fb1', c: 'fb' },
  ];

  test.each([
    ['to e-mail: others dropped, first e-mail chosen', ['sms1'], 'email', ['mail1']],
    ['to e-mail keeps chosen e-mail channels', ['mail2', 'sms1'], 'email', ['mail2']],
    ['to SMS drops e-mail and picks the first SMS channel', ['mail1'], 'sms', ['sms1']],
    ['to Meta picks the first Meta channel', [], 'meta', ['fb1']],
    ['to SMS keeps what is not e-mail', ['sms2', 'fb1'], 'sms', ['sms2', 'fb1']],
  ] as const)('%s', (_name, ids, type, out) => {
    expect(selectionForType([...ids], type, chans)).toEqual(out);
  });

  test('a stored mix loses its e-mail channels; the type follows the selection', () => {
    expect(unmixed(['mail1', 'sms1', 'mail2'], chans)).toEqual(['sms1']);
    expect(unmixed(['mail1', 'mail2'], chans)).toEqual(['mail1', 'mail2']);
    expect(typeOfSelection(['mail1'], chans)).toBe('email');
    expect(typeOfSelection(['sms1', 'fb1'], chans)).toBe('meta');
    expect(typeOfSelection(['gone'], chans)).toBe('sms');
  });
});
