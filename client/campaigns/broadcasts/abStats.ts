// The A/B results dialog's figures: rates with one decimal and each variant's
// lift against variant A, from whatever statistics the platform answered.

export interface VariantStats {
  id: string;
  name: string;
  delivered: number;
  replies: number;
  clicks: number;
  replyRate: string;
  ctr: string;
  /** lift in percent against variant A on the test's metric; null for A itself */
  lift: number | null;
}

export interface AbResults {
  metric: string;
  metricLabel: string;
  holdoutStatus: string;
  winnerId: string;
  variants: VariantStats[];
}

const count = (v: unknown): number => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(n) && n > 0 ? n : 0;
};

const rate = (part: number, delivered: number) => (delivered > 0 ? (part / delivered) * 100 : 0);

export function metricLabel(metric: string): string {
  return metric === 'ctr' ? 'Click-Through Rate (CTR)' : 'Highest Reply Rate';
}

/** The variant list of an answer: `variants` as a list or as an object keyed by id. */
function rawVariants(answer: Record<string, unknown>): Record<string, unknown>[] {
  const v = answer.variants ?? answer.stats;
  if (Array.isArray(v)) return v.filter((x): x is Record<string, unknown> => !!x && typeof x === 'object');
  if (v && typeof v === 'object') {
    return Object.entries(v as Record<string, unknown>)
      .filter(([, x]) => !!x && typeof x === 'object')
      .map(([id, x]) => ({ id, ...(x as Record<string, unknown>) }));
  }
  return [];
}

export function abResults(answer: unknown, fallbackMetric = 'reply_rate'): AbResults {
  const a = answer && typeof answer === 'object' && !Array.isArray(answer) ? (answer as Record<string, unknown>) : {};
  const metric = typeof a.metric === 'string' && a.metric ? a.metric : fallbackMetric;
  const rows = rawVariants(a).map((v) => {
    const delivered = count(v.delivered ?? v.sent);
    const replies = count(v.replies ?? v.replied);
    const clicks = count(v.clicks ?? v.unique_clicks);
    return { id: String(v.id ?? v.variant_id ?? ''), name: String(v.name ?? ''), delivered, replies, clicks, rr: rate(replies, delivered), cr: rate(clicks, delivered) };
  });
  const base = rows.find((r) => r.id === 'A');
  const pick = (r: { rr: number; cr: number }) => (metric === 'ctr' ? r.cr : r.rr);
  const baseRate = base ? pick(base) || 1 : 1;
  return {
    metric,
    metricLabel: metricLabel(metric),
    holdoutStatus: typeof a.holdout_status === 'string' ? a.holdout_status : '',
    winnerId: typeof a.winner_variant_id === 'string' ? a.winner_variant_id : '',
    variants: rows.map((r) => ({
      id: r.id,
      name: r.name || `Variant ${r.id}`,
      delivered: r.delivered,
      replies: r.replies,
      clicks: r.clicks,
      replyRate: r.rr.toFixed(1),
      ctr: r.cr.toFixed(1),
      lift: r.id === 'A' || !base ? null : Math.round(((pick(r) - pick(base)) / baseRate) * 100),
    })),
  };
}

/** How the audience is split, for the dialog's description. */
export function splitText(cfg: { equal_split?: unknown; sample_pct?: unknown } | undefined): string {
  if (cfg?.equal_split === true) return '50% / 50% Equal Split (No holdout)';
  const pct = count(cfg?.sample_pct) || 20;
  return `${pct}% of the audience`;
}
