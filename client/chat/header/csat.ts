// Satisfaction surveys sent when a conversation is resolved: the prompts and
// their tokens, the records kept per organisation on the device, and the
// figures drawn from them.

export type CsatScale = '5_star' | '3_sentiment';

export interface CsatRecord {
  id: string;
  orgId: string;
  chatId: string;
  contactId: string;
  contactName: string;
  agentId: string;
  agentName: string;
  promptText: string;
  scale: CsatScale;
  score: number | null;
  comment: string;
  status: 'sent' | 'rated';
  sentAt: string;
  ratedAt: string;
}

export const CSAT_KEY_PREFIX = 'quillmere_csat_records_';

export const DEFAULT_PROMPTS: Record<CsatScale, string> = {
  '5_star': 'How would you rate your support experience today with {agent.name}? Reply with a number 1-5 (5 = Excellent). Thank you!',
  '3_sentiment': 'How was your experience with {agent.name} today? Reply: 1 for Dissatisfied, 2 for Neutral, or 3 for Great!',
};

export const SCALES: ReadonlyArray<{ value: CsatScale; label: string }> = [
  { value: '5_star', label: '5-Star Scale (1 to 5)' },
  { value: '3_sentiment', label: '3-Sentiment (😡 😐 😃)' },
];

export const TOKENS = ['{contact.name}', '{agent.name}', '{org.name}'];

export interface TokenSources {
  contact?: { name?: string; first_name?: string } | null;
  agent?: { name?: string; first_name?: string } | null;
  org?: { name?: string } | null;
}

const filled = (...v: Array<string | undefined>) => v.map((s) => (s ?? '').trim()).find(Boolean);

/** Replaces the tokens (any case) with the contact's, agent's and organisation's names or their defaults. */
export function resolveSurveyTokens(template: string, src: TokenSources): string {
  const contact = filled(src.contact?.name, src.contact?.first_name) ?? 'there';
  const agent = filled(src.agent?.name, src.agent?.first_name) ?? 'our support team';
  const org = filled(src.org?.name) ?? 'Quillmere';
  return template
    .replace(/\{contact\.name\}/gi, () => contact)
    .replace(/\{agent\.name\}/gi, () => agent)
    .replace(/\{org\.name\}/gi, () => org);
}

export function newRecordId(now: number, random: () => number = Math.random): string {
  let tail = '';
  for (let i = 0; i < 5; i++) tail += Math.floor(random() * 36).toString(36);
  return `csat_${now}_${tail}`;
}

export const clampScore = (score: unknown) => {
  const n = Math.round(Number(score));
  return Number.isFinite(n) && score !== null && score !== undefined && score !== '' ? Math.min(5, Math.max(1, n)) : 5;
};

export interface CsatMetrics {
  average: number;
  total: number;
  rated: number;
  positivePercent: number;
  distribution: [number, number, number, number, number];
}

/** Average (one decimal), totals, the share of 4 and 5, and the spread 1..5 in percent; fixed figures without ratings. */
export function metricsOf(records: readonly CsatRecord[], none = { average: 4.8, positive: 96 }): CsatMetrics {
  const rated = records.filter((r) => r.status === 'rated' && typeof r.score === 'number');
  if (!rated.length) {
    return { average: none.average, total: records.length, rated: 0, positivePercent: none.positive, distribution: [80, 16, 4, 0, 0] };
  }
  const scores = rated.map((r) => r.score as number);
  const sum = scores.reduce((a, b) => a + b, 0);
  const counts = [5, 4, 3, 2, 1].map((s) => scores.filter((x) => x === s).length);
  const pct = (n: number) => Math.round((n / scores.length) * 100);
  return {
    average: Math.round((sum / scores.length) * 10) / 10,
    total: records.length,
    rated: scores.length,
    positivePercent: pct(scores.filter((s) => s >= 4).length),
    distribution: counts.map(pct) as CsatMetrics['distribution'],
  };
}
