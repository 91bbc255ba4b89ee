import { describe, expect, test } from 'vitest';
import { keyAction } from './keys';

describe('dial pad keys', () => {
  test.each([
    ['5', 'idle', 'other', '', { type: 'append', digit: '5' }],
    ['#', 'idle', 'other', '', { type: 'append', digit: '#' }],
    ['+', 'idle', 'other', '', { type: 'append', digit: '+' }],
    ['5', 'idle', 'number', '', { type: 'tone', digit: '5' }],
    ['5', 'idle', 'text', '', { type: 'none' }],
    ['5', 'connected', 'other', '', { type: 'dtmf', digit: '5' }],
    ['*', 'connected', 'number', '', { type: 'dtmf', digit: '*' }],
    ['5', 'calling', 'other', '', { type: 'none' }],
    ['5', 'disposition', 'other', '', { type: 'none' }],
    ['Backspace', 'idle', 'other', '12', { type: 'delete' }],
    ['Backspace', 'idle', 'number', '12', { type: 'none' }],
    ['Backspace', 'connected', 'other', '12', { type: 'none' }],
    ['Enter', 'idle', 'other', '555', { type: 'start' }],
    ['Enter', 'idle', 'number', ' 55 ', { type: 'none' }],
    ['Enter', 'connected', 'other', '555', { type: 'none' }],
    ['Escape', 'calling', 'other', '555', { type: 'end' }],
    ['Escape', 'connected', 'number', '555', { type: 'end' }],
    ['Escape', 'idle', 'other', '', { type: 'close' }],
    ['Escape', 'disposition', 'other', '', { type: 'none' }],
    ['Escape', 'idle', 'text', '', { type: 'none' }],
    ['a', 'idle', 'other', '', { type: 'none' }],
  ] as const)('%s while %s with focus %s', (key, state, focus, number, want) => {
    expect(keyAction(key, state, focus, number)).toEqual(want);
  });
});
