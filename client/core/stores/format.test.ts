import { describe, expect, it, vi } from 'vitest';
import { addCommas, formatPhone, fullDate, getInitials, qopts, range, shortDate, url2link } from './format';

describe('getInitials', () => {
  it.each([
    ['Ada Lovelace', 2, 'AL'],
    ['Ada Byron Lovelace', 2, 'AL'],
    ['Lovelace, Ada', 2, 'AL'],
    ['Lovelace,Ada', 2, 'AL'],
    ['ada', 2, 'AD'],
    ['Ada Lovelace', 1, 'A'],
    ['&nbsp;Ada&#160;Lovelace ', 2, 'AL'],
    ['5551234', 2, '?'],
    ['   ', 2, '?'],
    ['&nbsp;', 2, '?'],
    [undefined, 2, '?'],
    [null, 2, '?'],
  ])('%j (%i) → %s', (name, count, want) => {
    expect(getInitials(name, count)).toBe(want);
  });
});

describe('formatPhone', () => {
  it.each([
    ['15551234567', '+1 (555) 123-4567'],
    ['+1 555 123 4567', '+1 (555) 123-4567'],
    ['5551234567', '(555) 123-4567'],
    ['555123456', '555123456'],
    ['+44 20 7946 0958', '+44 20 7946 0958'],
    ['25551234567', '25551234567'],
  ])('%s → %s', (input, want) => {
    expect(formatPhone(input)).toBe(want);
  });
});

describe('small helpers', () => {
  it('range counts from ≤ n < to and is empty without a higher bound', () => {
    expect(range(2, 5)).toEqual([2, 3, 4]);
    expect(range(5, 5)).toEqual([]);
    expect(range(5)).toEqual([]);
  });

  it('addCommas separates thousands and keeps decimals', () => {
    expect(addCommas(1234567)).toBe('1,234,567');
    expect(addCommas('1234.5678')).toBe('1,234.5678');
    expect(addCommas(999)).toBe('999');
  });

  it('qopts maps {n, v} to {label, value} and rejects non-lists', () => {
    expect(qopts([{ n: 'Open', v: 1 }])).toEqual([{ label: 'Open', value: 1 }]);
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    expect(qopts('nope')).toEqual([]);
    expect(qopts([])).toEqual([]);
    expect(log).toHaveBeenCalledWith('store qopts: Invalid input');
    log.mockRestore();
  });

  it('url2link links each http(s) address up to the next white space, opening a new window', () => {
    expect(url2link('see https://a.example/x?y=1&z=2 and http://b.example.')).toBe(
      'see <a href="https://a.example/x?y=1&#38;z=2" target="_blank" rel="noopener noreferrer">https://a.example/x?y=1&#38;z=2</a>' +
        ' and <a href="http://b.example." target="_blank" rel="noopener noreferrer">http://b.example.</a>',
    );
    expect(url2link('ftp://x.example no link')).toBe('ftp://x.example no link');
  });

  it('url2link keeps a quote inside the address from closing the attribute', () => {
    expect(url2link('https://x.example/"onmouseover=alert(1)')).not.toContain('"onmouseover');
  });
});

describe('dates', () => {
  it('shortDate takes seconds, or milliseconds above 1e11, and a valid zone', () => {
    const secs = Date.UTC(2024, 2, 5, 12) / 1000;
    expect(shortDate(secs, 'UTC')).toBe('03/05/24');
    expect(shortDate(secs * 1000, 'UTC')).toBe('03/05/24');
    expect(shortDate(String(secs), 'UTC')).toBe('03/05/24');
    // Late evening in UTC is already the next day in Tokyo.
    expect(shortDate(Date.UTC(2024, 2, 5, 20) / 1000, 'Asia/Tokyo')).toBe('03/06/24');
    expect(shortDate(secs, 'Not/AZone')).toMatch(/^\d\d\/\d\d\/24$/);
    expect(shortDate('abc')).toBe('');
    expect(shortDate(null)).toBe('');
  });

  it('gives the same text as the browser\'s own date methods, zone after zone', () => {
    const times = [0, 1_709_640_000, 1_760_000_000.5];
    for (const zone of ['Asia/Tokyo', 'UTC', 'America/Los_Angeles', 'Asia/Tokyo']) {
      for (const t of times) {
        const want = new Date(t * 1000).toLocaleDateString('en-US', { year: '2-digit', month: '2-digit', day: '2-digit', timeZone: zone });
        expect(shortDate(t, zone)).toBe(want);
      }
    }
    for (const t of times) expect(fullDate(t)).toBe(new Date(t * 1000).toLocaleString('en-US', { timeZoneName: 'short' }));
  });

  it('fullDate formats a number of seconds and gives "" for anything else', () => {
    expect(fullDate(0)).toMatch(/1970|1969/);
    expect(fullDate('0')).toBe('');
    expect(fullDate(undefined)).toBe('');
  });
});
