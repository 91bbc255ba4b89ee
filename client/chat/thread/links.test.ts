import { expect, it } from 'vitest';
import { linkAction } from './links';

it.each([
  ['/channels?va_chan=va1&call_id=c9', { kind: 'call', callId: 'c9', vaChan: 'va1', path: '/channels?va_chan=va1&call_id=c9' }],
  ['https://app.quillmere.io/channels?va_chan=va1&call_id=c9#x', { kind: 'call', callId: 'c9', vaChan: 'va1', path: '/channels?va_chan=va1&call_id=c9' }],
  ['/channels?tab=voice', { kind: 'route', path: '/channels?tab=voice' }],
  ['https://app.quillmere.io/channels?va_chan=va1', { kind: 'route', path: '/channels?va_chan=va1' }],
  ['https://example.com/channels?x=1', null],
  ['/channels/list', null],
  ['https://example.com', null],
  ['', null],
  [null, null],
])('a link to %j', (href, action) => {
  expect(linkAction(href)).toEqual(action);
});
