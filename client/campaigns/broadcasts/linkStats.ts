// Link-tracking figures read defensively: missing or broken fields count as
// zero, and a broadcast the platform has no figures for reads as none at all
// (never as made-up sample numbers).

export interface LinkStats {
  total_sent: number;
  delivered: number;
  unique_clicks: number;
  total_clicks: number;
  ctr: number;
  devices: { mobile: number; desktop: number };
  top_links: { slug: string; target_url: string; clicks_count: number; unique_clicks: number }[];
}

const n = (v: unknown): number => {
  const x = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(x) && x > 0 ? x : 0;
};

const obj = (v: unknown): Record<string, unknown> => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {});

/** The figures, or null when the platform gave none (no object, or nothing sent and nothing clicked). */
export function linkStatsOf(raw: unknown): LinkStats | null {
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return null;
  const s = obj(raw);
  const devices = obj(s.devices);
  const out: LinkStats = {
    total_sent: n(s.total_sent),
    delivered: n(s.delivered),
    unique_clicks: n(s.unique_clicks),
    total_clicks: n(s.total_clicks),
    ctr: n(s.ctr),
    devices: { mobile: n(devices.mobile), desktop: n(devices.desktop) },
    top_links: (Array.isArray(s.top_links) ? s.top_links : []).map(obj).map((l) => ({
      slug: String(l.slug ?? ''),
      target_url: String(l.target_url ?? ''),
      clicks_count: n(l.clicks_count),
      unique_clicks: n(l.unique_clicks),
    })),
  };
  // Without a stated rate, it follows from the counts when there is something to divide by.
  if (!out.ctr && out.delivered > 0) out.ctr = (out.unique_clicks / out.delivered) * 100;
  if (!out.total_sent && !out.delivered && !out.total_clicks && !out.top_links.length) return null;
  return out;
}
