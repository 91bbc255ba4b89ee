import { describe, expect, test } from 'vitest';
import { abResults, splitText } from './abStats';
import { linkStatsOf } from './linkStats';

describe('A/B results', () => {
  test('rates with one decimal and the lift against A on the metric', () => {
    const r = abResults({
      metric: 'reply_rate',
      variants: [
        { id: 'A', name: 'Variant A (Control)', delivered: 200, replies: 12, clicks: 30 },
        { id: 'B', name: 'Variant B (Challenger)', delivered: 198, replies: 19, clicks: 41 },
      ],
    });
    expect(r.metricLabel).toBe('Highest Reply Rate');
    expect(r.variants.map((v) => [v.replyRate, v.ctr, v.lift])).toEqual([
      ['6.0', '15.0', null],
      ['9.6', '20.7', 60],
    ]);
    const ctr = abResults({ metric: 'ctr', variants: { A: { delivered: 100, clicks: 10 }, B: { delivered: 100, clicks: 5 } } });
    expect(ctr.metricLabel).toBe('Click-Through Rate (CTR)');
    expect(ctr.variants.map((v) => v.lift)).toEqual([null, -50]);
  });

  test('zeros and missing or broken fields never give NaN or Infinity', () => {
    const r = abResults({ variants: [{ id: 'A', delivered: 0, replies: 0 }, { id: 'B', delivered: 'x', replies: 4 }, { id: 'C', delivered: 10, replies: 1 }, { id: 'D' }] });
    const shown = r.variants.flatMap((v) => [v.replyRate, v.ctr, String(v.lift)]).join(' ');
    expect(shown).not.toMatch(/NaN|Infinity/);
    expect(r.variants.map((v) => v.replyRate)).toEqual(['0.0', '0.0', '10.0', '0.0']);
    // A rate of A of zero counts as 1 for the lift.
    expect(r.variants.find((v) => v.id === 'C')?.lift).toBe(1000);
    expect(abResults(null).variants).toEqual([]);
    expect(abResults({ variants: 'none' }).metric).toBe('reply_rate');
  });

  test('the split description', () => {
    expect(splitText({ equal_split: true, sample_pct: 30 })).toBe('50% / 50% Equal Split (No holdout)');
    expect(splitText({ sample_pct: 30 })).toBe('30% of the audience');
    expect(splitText({ sample_pct: 'junk' })).toBe('20% of the audience');
  });
});

describe('link statistics', () => {
  test('no figures when the platform gave none', () => {
    expect(linkStatsOf(null)).toBeNull();
    expect(linkStatsOf([])).toBeNull();
    expect(linkStatsOf({ total_sent: 0, delivered: 0 })).toBeNull();
  });

  test('missing fields count as zero; a missing rate follows from the counts', () => {
    const s = linkStatsOf({ total_sent: '40', delivered: 20, unique_clicks: 5, devices: null, top_links: [{ slug: 'a' }, 'junk'] });
    expect(s).toMatchObject({ total_sent: 40, delivered: 20, unique_clicks: 5, total_clicks: 0, ctr: 25, devices: { mobile: 0, desktop: 0 } });
    expect(s?.top_links).toEqual([{ slug: 'a', target_url: '', clicks_count: 0, unique_clicks: 0 }, { slug: '', target_url: '', clicks_count: 0, unique_clicks: 0 }]);
    expect(linkStatsOf({ total_sent: 5, delivered: 0, ctr: Infinity })?.ctr).toBe(0);
  });
});
