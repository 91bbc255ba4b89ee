import { describe, expect, it } from 'vitest';
import type { MessageRecord } from '../types';
import { getFileExtension, getFileName, getMediaUrl, mediaKind } from './media';
import { getMessageStatus, isChannelStatusSupported, statusMark } from './status';

describe('media kind: the first rule that holds', () => {
  const cases: Array<[string, MessageRecord, string]> = [
    ['voice note by type, even without address', { meta_type: 'audio_note' }, 'audio'],
    ['audio type wins over a video address', { meta_type: 'audio', me: 'https://x/a.mp4' }, 'audio'],
    ['video type is never audio, even with an audio address', { meta_type: 'video', me: 'https://x/a.mp3', tr: 'hi' }, 'video'],
    ['audio extensions with a query', { me: 'https://x/a.opus?sig=1' }, 'audio'],
    ['webm is audio first', { me: 'https://x/a.webm' }, 'audio'],
    ['any address with a transcript', { me: 'https://x/blob', tr: 'hi' }, 'audio'],
    ['any address being transcribed', { me: 'https://x/blob', tr_status: 'transcribing' }, 'audio'],
    ['mp4 named as voice', { me: 'https://x/voice-123.mp4' }, 'audio'],
    ['carrier recording /MM<hex>-<n>.mp4', { me: 'https://api.carrier/Media/MM0a1b2c-3.mp4' }, 'audio'],
    ['plain mp4 is video', { me: 'https://x/clip.mp4' }, 'video'],
    ['3gp is video', { me: 'https://x/clip.3GP' }, 'video'],
    ['pdf is a document', { me: 'https://x/Invoice.pdf?dl=1' }, 'document'],
    ['tar.gz is a document', { me: 'https://x/logs.tar.gz' }, 'document'],
    ['anything else is an image', { me: 'https://x/photo' }, 'image'],
    ['pending upload shows its preview', { me: 'javascript:void(0)', th: 'data:image/png;base64,AAAA' }, 'image'],
    ['pending upload without preview shows nothing', { me: 'javascript:void(0)' }, ''],
    ['no media', { b: 'hi' }, ''],
  ];
  it.each(cases)('%s', (_name, m, kind) => {
    expect(mediaKind(m)).toBe(kind);
  });

  it('names files by their last path segment without query', () => {
    expect(getFileName('https://cdn.example/files/Q3%20report.xlsx?token=abc#p')).toBe('Q3 report.xlsx');
    expect(getFileExtension('https://cdn.example/files/Q3%20report.XLSX?token=abc')).toBe('xlsx');
    expect(getFileExtension('https://cdn.example/files/README')).toBe('');
    expect(getMediaUrl({ me: 'javascript:void(0)', th: 't' })).toBe('t');
  });
});

describe('delivery ticks', () => {
  const cases: Array<[string, MessageRecord, string, string | null]> = [
    ['failure mark wins', { _error: true, st: 'read' }, 'failed', 'Failed to deliver'],
    ['failure with the platform text', { _error: true, err: 'Number unreachable' }, 'failed', 'Number unreachable'],
    ['platform state', { id: 'm1', st: 'delivered' }, 'delivered', 'Delivered'],
    ['read', { id: 'm1', st: 'read' }, 'read', 'Read'],
    ['`status` when `st` is missing', { id: 'm1', status: 'read' }, 'read', 'Read'],
    ['unconfirmed temporary bubble', { id: 'tmp-abc' }, 'sending', 'Sending...'],
    ['temporary bubble already sent', { id: 'tmp-abc', _sent: true }, 'sent', 'Sent'],
    ['anything else is sent', { id: 'm1' }, 'sent', 'Sent'],
    ['unknown state shows no mark', { id: 'm1', st: 'weird' }, 'weird', null],
  ];
  it.each(cases)('%s', (_name, m, status, tooltip) => {
    expect(getMessageStatus(m)).toBe(status);
    expect(statusMark(getMessageStatus(m), m.err)?.tooltip ?? null).toBe(tooltip);
  });

  it('double ticks for read and delivered, single for sent', () => {
    expect([statusMark('read')?.icon, statusMark('delivered')?.icon, statusMark('sent')?.icon]).toEqual(['done_all', 'done_all', 'done']);
  });

  it.each([['tw', true], ['wa', true], ['signal', true], ['gm', false], ['e', false], ['rcs', false], [undefined, false]])(
    'channel %s reports delivery: %s',
    (code, yes) => expect(isChannelStatusSupported(code)).toBe(yes),
  );
});
