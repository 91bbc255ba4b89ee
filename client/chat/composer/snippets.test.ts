import { describe, expect, it } from 'vitest';
import { DEFAULT_SNIPPETS, filterSnippets, insertSnippet, resolveSnippetTokens, slashTrigger, snippetsOfAnswer, splitContactName } from './snippets';

describe('the "/" trigger', () => {
  it.each([
    ['/', { query: '', slashAt: 0 }],
    ['/gre', { query: 'gre', slashAt: 0 }],
    ['Hi /call-back_2', { query: 'call-back_2', slashAt: 3 }],
    ['line\n/hours', { query: 'hours', slashAt: 5 }],
    ['and/or', null], // not after white space
    ['https://x.test/path', null],
    ['/gre et', null], // a blank ends the word
    ['/gre!', null],
    ['plain text', null],
  ])('%j → %j', (before, trigger) => expect(slashTrigger(before)).toEqual(trigger));
});

describe('the picker list', () => {
  const ids = (list: { id: unknown }[]) => list.map((s) => s.id);
  it.each([
    ['all', '', [1, 2, 3, 4, 5, 6, 7]],
    ['favs', '', [1, 2, 3]],
    ['personal', '', [4]],
    ['shared', 'hi', [1, 3, 5, 6, 7]], // "Hi {FIRST}", and "anything" in the fifth, any case
    ['all', 'GRE', [1]], // shortcut "greet"
    ['all', 'handoff', [6]], // title
    ['all', 'nothing-like-it', []],
  ] as const)('%s matching %j', (category, query, expected) => {
    expect(ids(filterSnippets(DEFAULT_SNIPPETS, category, query))).toEqual(expected);
  });

  it.each([
    [{ ok: true, snippets: [{ id: 9, shortcut: 'x', title: 'X', content: 'x', category: 'shared', channels: 'all', is_favorite: 0 }] }, 1],
    [{ ok: true, snippets: [] }, null],
    [{ ok: false, snippets: [{ content: 'x' }] }, null],
    [{ ok: true }, null],
    [{ ok: true, snippets: [null, 'x', { title: 'no content' }] }, null],
    [null, null],
  ])('platform answer %j gives %s snippets (null: the defaults)', (answer, count) => {
    const list = snippetsOfAnswer(answer);
    expect(list === null ? null : list.length).toBe(count);
  });
});

describe('placeholders', () => {
  const sources = { user: { UNAME: 'Ada Lindqvist' }, org: { ORGNAME: 'Harbour & Pine' } };
  it.each([
    ['Olivia Hartley', { first: 'Olivia', last: 'Hartley' }],
    ['  Jean  Paul Sartre ', { first: 'Jean', last: 'Paul Sartre' }],
    ['+1 415 555 0100', { first: 'there', last: '415 555 0100' }],
    ['14155550100', { first: 'there', last: '' }],
    ['', { first: 'there', last: '' }],
  ])('name %j splits into %j', (n, parts) => expect(splitContactName({ n })).toEqual(parts));

  it.each([
    ['Hi {FIRST}, thanks for contacting {ORG_NAME}!', 'Hi Olivia, thanks for contacting Harbour & Pine!'],
    ['{{ first_name }} {{LAST_NAME}} / {first} {last} / {First_Name} {last_name}', 'Olivia Hartley / Olivia Hartley / Olivia Hartley'],
    ['{AGENT_NAME} of {company} ({{ org_name }})', 'Ada Lindqvist of Harbour & Pine (Harbour & Pine)'],
    ['Call {PHONE} or mail {EMAIL}', 'Call +14155551000 or mail olivia@example.com'],
    ['{{first}} and {{ last }}; {unknown} and {{ nope }} stay', 'Olivia and Hartley; {unknown} and {{ nope }} stay'],
  ])('%j → %j', (template, text) => {
    const contact = { n: 'Olivia Hartley', tc: '+14155551000', e: 'olivia@example.com' };
    expect(resolveSnippetTokens(template, contact, sources)).toBe(text);
  });

  it('falls back to "there", "our team" and "Quillmere"', () => {
    expect(resolveSnippetTokens('Hi {FIRST} from {AGENT_NAME} at {ORG_NAME}', { n: '+14155551000' })).toBe('Hi there from our team at Quillmere');
    expect(resolveSnippetTokens('{AGENT_NAME}', null, { user: { UNAME: '', NAME: 'Milo', nf: 'M' } })).toBe('Milo');
    expect(resolveSnippetTokens('{PHONE}{EMAIL}', { phone: '555', email: 'a@b.c' })).toBe('555a@b.c');
  });
});

describe('choosing a snippet', () => {
  it.each([
    ['/gre', 0, 4, 'Hello!', 'Hello! ', 7],
    ['Dear customer, /gre', 15, 19, 'Hello!', 'Dear customer, Hello! ', 22],
    ['/gre and more', 0, 4, 'Hello!', 'Hello! and more', 6], // a blank already follows
    ['/grexyz tail', 0, 4, 'Hello!', 'Hello! xyz tail', 7], // only the part before the caret is replaced
  ])('%j with "/" at %i and the caret at %i', (text, slashAt, caret, content, result, newCaret) => {
    expect(insertSnippet(text, slashAt, caret, content)).toEqual({ text: result, caret: newCaret });
  });
});
