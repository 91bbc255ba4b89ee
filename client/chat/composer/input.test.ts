import { describe, expect, it } from 'vitest';
import { isBlockedEmoji } from './emoji';
import { composerKeyAction } from './keys';
import { appendLink, findLongLink, hostOf, replaceLink } from './links';
import { chatPageHeight } from './composerEnv';
import { metaActionError, postbackReply, quickReplyClickReply, replyForMetaAction, type MetaAction } from './metaActions';

describe('keys', () => {
  it.each([
    [{ key: 'ArrowDown' }, true, '/gr', 'next'],
    [{ key: 'ArrowUp' }, true, '/gr', 'prev'],
    [{ key: 'Enter' }, true, '/gr', 'choose'],
    [{ key: 'Tab' }, true, '/gr', 'choose'],
    [{ key: 'Escape' }, true, '/gr', 'close'],
    [{ key: 'Enter' }, false, ' /PAY ', 'payment'],
    [{ key: 'Tab' }, false, '/payment', 'payment'],
    [{ key: 'Enter' }, true, '/pay', 'payment'],
    [{ key: 'Tab' }, true, '/Payment', 'payment'],
    [{ key: 'Enter' }, true, '/paym', 'choose'],
    [{ key: 'Tab' }, false, 'hello', null],
    [{ key: 'Enter' }, false, '/payments', 'send'],
    [{ key: 'Enter' }, false, 'hello', 'send'],
    [{ key: 'Enter', shiftKey: true }, false, 'hello', null],
    [{ key: 'Enter', isComposing: true }, false, 'こんに', null],
    [{ key: 'ArrowDown' }, false, 'hello', null],
    [{ key: 'a' }, true, '/gr', null],
  ])('%j (picker open %s, text %j) → %s', (e, open, text, action) => {
    expect(composerKeyAction(e, open, text)).toBe(action);
  });
});

describe('long links', () => {
  const long = 'https://shop.example.com/products/outdoor/jackets/storm?ref=1';
  it.each([
    [`See ${long} today`, long],
    ['http://' + 'a'.repeat(40), 'http://' + 'a'.repeat(40)],
    ['http://' + 'a'.repeat(39), ''],
    ['ftp://' + 'a'.repeat(60), ''],
    ['HTTPS://' + 'b'.repeat(45) + ' and more', 'HTTPS://' + 'b'.repeat(45)],
    ['no link here', ''],
  ])('%j → %j', (text, link) => expect(findLongLink(text)).toBe(link));

  it('puts the short link in place of the long one, or after a blank', () => {
    expect(replaceLink(`See ${long} today`, long, 'https://qmr.link/abc')).toBe('See https://qmr.link/abc today');
    expect(replaceLink('changed meanwhile', long, 'https://qmr.link/abc')).toBe('changed meanwhile');
    expect(appendLink('Track it:', 'https://qmr.link/a')).toBe('Track it: https://qmr.link/a');
    expect(appendLink('Track it: ', 'https://qmr.link/a')).toBe('Track it: https://qmr.link/a');
    expect(appendLink('', 'https://qmr.link/a')).toBe('https://qmr.link/a');
    expect(hostOf('https://qmr.link/abc')).toBe('qmr.link');
  });
});

describe('emoji', () => {
  it.each([
    [{ u: '1f595', n: ['reversed hand with middle finger extended'] }, true],
    [{ u: '1F595-1F3FB', n: ['fu'] }, false], // a toned sequence is another code
    [{ u: '2620-fe0f', n: ['skull and crossbones'] }, true],
    [{ u: '1f52b', n: ['pistol'] }, true],
    [{ u: '1f44d', n: ['thumbs up'] }, false],
    [{ u: '1f600', n: ['grinning', 'middle_finger_alias'] }, true],
    [{ n: ['smile'] }, false],
  ])('%j blocked: %s', (emoji, blocked) => expect(isBlockedEmoji(emoji)).toBe(blocked));
});

describe('social quick actions', () => {
  it.each([
    [{ type: 'product', data: { title: 'Jacket', subtitle: '', price: '9', currency: 'USD', image_url: '', buy_url: 'https://x.test/buy' } }, '[Product Card] Jacket', 'meta_product', ''],
    [{ type: 'product', data: { title: 'Jacket', subtitle: '', price: '', currency: '', image_url: '', buy_url: ' ' } }, '[Product Card] Jacket', 'meta_product', 'Title and Buy URL are required'],
    [{ type: 'quick_replies', data: { text: '', buttons: [{ title: 'S', payload: 'SIZE_S' }] } }, 'Please choose an option:', 'meta_quick_replies', 'Message text is required'],
    [{ type: 'notification', data: { title: 'Restock', frequency: 'WEEKLY', image_url: '' } }, '[Notification Request] Restock (WEEKLY)', 'meta_type', ''],
    [{ type: 'notification', data: { title: '', frequency: 'DAILY', image_url: '' } }, '[Notification Request]  (DAILY)', 'meta_type', 'Topic title is required'],
  ] as const)('%j sends %j', (action, text, field, error) => {
    const reply = replyForMetaAction(action as MetaAction);
    expect(reply.text).toBe(text);
    expect(reply.extras).toHaveProperty(field);
    expect(metaActionError(action as MetaAction)).toBe(error);
  });

  it('answers received cards with a postback and chips with a quick-reply click', () => {
    expect(postbackReply({ title: 'Buy now', payload: 'BUY_1' })).toEqual({ text: '[Action] Buy now', extras: { meta_type: 'postback', meta_data: { payload: 'BUY_1' } } });
    expect(quickReplyClickReply({ title: 'Medium', payload: 'SIZE_M' })).toEqual({ text: 'Medium', extras: { meta_type: 'quick_reply_click', meta_data: { payload: 'SIZE_M' } } });
    expect(replyForMetaAction({ type: 'notification', data: { title: 'T', frequency: 'DAILY', image_url: 'i' } }).extras).toEqual({
      meta_type: 'notification_messages_request',
      meta_data: { title: 'T', frequency: 'DAILY', image_url: 'i' },
    });
  });
});

describe('chat page height', () => {
  it.each([
    ['the visible viewport, shrunk by an on-screen keyboard', { viewport: 420, layout: 800, inner: 800 }, 364],
    ['the layout height while the viewport is unknown', { viewport: null, layout: 800, inner: 900 }, 744],
    ['the window height when nothing else is known', { viewport: null, layout: 0, inner: 900 }, 844],
    ['never below zero', { viewport: 40, layout: 800, inner: 800 }, 0],
  ])('is %s, less header and footer', (_case, sizes, expected) => {
    expect(chatPageHeight(56, sizes)).toBe(expected);
  });
});
