import { describe, expect, it } from 'vitest';
import { clampScore, metricsOf, newRecordId, resolveSurveyTokens, type CsatRecord } from './csat';

describe('survey tokens', () => {
  it.each([
    ['all filled, any case', '{Contact.Name} / {AGENT.name} / {org.NAME}', { contact: { name: 'Olivia' }, agent: { name: 'Ada' }, org: { name: 'Acme' } }, 'Olivia / Ada / Acme'],
    ['first names when no name', 'Hi {contact.name}, {agent.name}', { contact: { first_name: 'Liv' }, agent: { first_name: 'Ad' } }, 'Hi Liv, Ad'],
    ['defaults', '{contact.name}|{agent.name}|{org.name}', {}, 'there|our support team|Quillmere'],
    ['blank names count as none; repeated tokens', '{agent.name} {agent.name}', { agent: { name: '  ' } }, 'our support team our support team'],
  ])('%s', (_n, template, src, expected) => {
    expect(resolveSurveyTokens(template, src)).toBe(expected);
  });
});

const rec = (score: number | null, status: CsatRecord['status'] = 'rated'): CsatRecord => ({
  id: 'x',
  orgId: 'o',
  chatId: 'c',
  contactId: '',
  contactName: '',
  agentId: 'a',
  agentName: 'A',
  promptText: '',
  scale: '5_star',
  score,
  comment: '',
  status,
  sentAt: '',
  ratedAt: '',
});

describe('survey figures', () => {
  it('average, positive share and spread from rated records only', () => {
    const m = metricsOf([rec(5), rec(4), rec(2), rec(null, 'sent')]);
    expect(m).toEqual({ average: 3.7, total: 4, rated: 3, positivePercent: 67, distribution: [33, 33, 0, 33, 0] });
  });
  it('fixed figures without ratings', () => {
    expect(metricsOf([rec(null, 'sent')])).toMatchObject({ average: 4.8, positivePercent: 96, distribution: [80, 16, 4, 0, 0] });
    expect(metricsOf([], { average: 4.9, positive: 100 })).toMatchObject({ average: 4.9, positivePercent: 100 });
  });
  it.each([[7, 5], [0, 1], [3.4, 3], [null, 5], ['x', 5], ['2', 2]])('score %s is taken as %s', (input, out) => {
    expect(clampScore(input)).toBe(out);
  });
  it('record ids carry the time and five base-36 characters', () => {
    expect(newRecordId(1700000000000, () => 0.999)).toBe('csat_1700000000000_zzzzz');
  });
});
