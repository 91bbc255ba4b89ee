import { describe, expect, it } from 'vitest';
import type { MessageRecord } from '../types';
import { CUT_AT, cutLongText, getMsgDisplayMarkdown, getMsgEffectiveText, isLongText } from './messageText';

describe('effective text of a message', () => {
  const cases: Array<[string, MessageRecord, string, string?]> = [
    ['plain body, percent-decoded', { b: 'Hello%20there' }, 'Hello there'],
    ['other body fields', { body: 'from body' }, 'from body'],
    ['`text` when there is no `b`', { text: 'from text' }, 'from text'],
    ['transcript replaces an empty body', { b: '', tr: 'call me back' }, '[Audio Transcript]: call me back'],
    ['transcript replaces "Audio Note"', { b: 'Audio Note', tr: 'call me back' }, '[Audio Transcript]: call me back'],
    ['transcript replaces "audio_note"', { b: 'audio_note', tr: 'x' }, '[Audio Transcript]: x'],
    ['transcript replaces a shared-file body', { b: 'Shared file: memo.ogg', tr: 'hi' }, '[Audio Transcript]: hi'],
    ['transcript replaces an audio address', { b: 'https://cdn.example/v/1.ogg?x=1', tr: 'hi' }, '[Audio Transcript]: hi'],
    ['transcript replaces a video address', { b: 'https://cdn.example/v/1.mov', tr: 'hi' }, '[Audio Transcript]: hi'],
    ['transcript appended to real text', { b: 'See attached', tr: 'call me' }, 'See attached\n[Audio Transcript]: call me'],
    ['transcript omitted when the body holds it', { b: 'Note: call me back today', tr: 'call me back' }, 'Note: call me back today'],
    ['`transcript` field', { transcript: 'hola' }, '[Audio Transcript]: hola'],
    ['English translation as the transcript', { tr_en: 'hello' }, '[Audio Transcript]: hello'],
    ['remembered translation differing from the transcript', { tr: 'hola amigo' }, '[Audio Transcript]: hola amigo (Translation: hello friend)', 'hello friend'],
    ['remembered translation equal to the transcript', { tr: 'same' }, '[Audio Transcript]: same', 'same'],
    ['a translation map under `tr` is not a transcript', { b: 'hola', tr: { en: 'hello' } }, 'hola'],
    ['voice note being transcribed', { me: 'https://cdn/x.ogg', tr_status: 'transcribing' }, '[Audio Note: Transcribing...]'],
    ['voice note without transcript', { me: 'https://cdn/x.m4a' }, '[Audio Note]'],
    ['video', { me: 'https://cdn/clip.mov' }, '[Video]'],
    ['document', { me: 'https://cdn/invoice.pdf' }, '[Document]'],
    ['image', { me: 'https://cdn/photo.jpg' }, '[Attachment]'],
    ['nothing at all', {}, ''],
  ];
  it.each(cases)('%s', (_name, m, expected, remembered) => {
    expect(getMsgEffectiveText(m, remembered)).toBe(expected);
  });
});

describe('cutting long messages', () => {
  const words = (n: number) => Array.from({ length: n }, (_, i) => `word${i}`).join(' ');

  it('a 1 000-character message shows at most 200 characters, ending at a word boundary, then "..."', () => {
    const long = words(200).slice(0, 1000);
    const cut = cutLongText(long);
    expect(cut.endsWith('...')).toBe(true);
    const shown = cut.slice(0, -3);
    expect(shown.length).toBeLessThanOrEqual(CUT_AT);
    expect(long.startsWith(shown)).toBe(true);
    expect(long[shown.length]).toBe(' '); // the cut falls right before a blank
  });

  const cases: Array<[string, string, string]> = [
    ['250 characters are not long', 'a'.repeat(250), 'a'.repeat(250)],
    ['251 characters without blanks: hard cut at 200', 'a'.repeat(251), 'a'.repeat(200) + '...'],
    ['last blank at 100 (before 140): hard cut', 'a'.repeat(100) + ' ' + 'b'.repeat(200), 'a'.repeat(100) + ' ' + 'b'.repeat(99) + '...'],
    ['last blank at 150: cut there', 'a'.repeat(150) + ' ' + 'b'.repeat(200), 'a'.repeat(150) + '...'],
    ['a line break counts as a blank', 'a'.repeat(160) + '\n' + 'b'.repeat(200), 'a'.repeat(160) + '...'],
  ];
  it.each(cases)('%s', (_name, input, expected) => {
    expect(cutLongText(input)).toBe(expected);
  });

  it('a voice-agent link is long only above 600 characters', () => {
    const withLink = 'See /channels?va_chan=abc&call_id=1 ' + 'x'.repeat(400);
    expect(isLongText(withLink)).toBe(false);
    expect(isLongText(withLink + 'y'.repeat(200))).toBe(true);
  });

  it('never splits an emoji', () => {
    const cut = cutLongText('😀'.repeat(300));
    expect(Array.from(cut.slice(0, -3))).toEqual(Array(200).fill('😀'));
  });

  it('display text: the translation when shown, cut unless expanded', () => {
    const m: MessageRecord = { b: 'a'.repeat(300) };
    expect(getMsgDisplayMarkdown(m, false)).toBe('a'.repeat(200) + '...');
    expect(getMsgDisplayMarkdown(m, true)).toBe('a'.repeat(300));
    expect(getMsgDisplayMarkdown(m, false, 'short translation')).toBe('short translation');
  });
});
