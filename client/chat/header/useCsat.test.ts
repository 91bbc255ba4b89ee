import { beforeEach, describe, expect, it } from 'vitest';
import { SIGNOUT_EVENT } from '../../core/stores/signout';
import { CSAT_KEY_PREFIX, type CsatRecord } from './csat';
import { useCsat, type CsatIdentity } from './useCsat';

const T0 = Date.UTC(2026, 0, 5, 9, 0, 0);
const T1 = Date.UTC(2026, 0, 5, 9, 30, 0);
const ADA: CsatIdentity = { orgId: 'org-1', orgName: 'Acme', agentId: 'u-ada', agentName: 'Ada Park' };
const BLANK: CsatIdentity = { orgId: '', orgName: '', agentId: '', agentName: '' };

const stored = (org: string) => JSON.parse(localStorage.getItem(CSAT_KEY_PREFIX + org) ?? 'null') as CsatRecord[] | null;

/** The survey of a conversation, sent by the given agent. */
function sent(csat: ReturnType<typeof useCsat>, chatId: string) {
  return csat.dispatchCsatSurvey({ chatId, contactId: `k-${chatId}`, contactName: 'Olivia' }, '5_star', 'Rate {agent.name}', T0).record;
}

beforeEach(() => {
  localStorage.clear();
  // The records live for the page; start each case from an empty device.
  useCsat(() => BLANK).switchCsatOrg('reset');
});

describe('recording a rating', () => {
  it.each([
    // name, who is signed in, conversations surveyed first, rated conversation, score, expected score
    ['rates the survey sent for that conversation', ADA, ['c1', 'c2'], 'c2', 4, 4],
    ['clamps a high score', ADA, ['c1'], 'c1', 9, 5],
    ['clamps a low score', ADA, ['c1'], 'c1', 0, 1],
    ['takes 5 when no score is given', ADA, ['c1'], 'c1', undefined, 5],
    ['creates a rated record when no survey was sent', ADA, ['c1'], 'c9', 2, 2],
    ['creates one under the default agent and organisation when nobody is known', BLANK, [], 'c9', 3, 3],
  ])('%s', (_name, who, surveyed, chatId, score, expected) => {
    const csat = useCsat(() => who);
    const before = surveyed.map((c) => sent(csat, c));
    const surveyOf = before.find((r) => r.chatId === chatId);

    const rated = csat.recordCsatRating(chatId, score, 'quick and kind', T1);

    expect(rated).toMatchObject({ chatId, score: expected, comment: 'quick and kind', status: 'rated', ratedAt: new Date(T1).toISOString() });
    if (surveyOf) {
      // The sent record itself turns rated: same id, agent and prompt, nothing added.
      expect(rated).toMatchObject({ id: surveyOf.id, agentId: surveyOf.agentId, promptText: surveyOf.promptText, sentAt: surveyOf.sentAt });
      expect(csat.csatRecords.value).toHaveLength(surveyed.length);
    } else {
      expect(rated).toMatchObject({
        id: expect.stringMatching(new RegExp(`^csat_${T1}_[0-9a-z]{5}$`)),
        orgId: who.orgId || 'default',
        agentId: who.agentId || 'agent',
        agentName: who.agentName || 'Agent',
        sentAt: new Date(T1).toISOString(),
      });
      expect(csat.csatRecords.value[0]).toEqual(rated);
      expect(csat.csatRecords.value).toHaveLength(surveyed.length + 1);
    }
    // Other conversations' records are untouched, and the device holds what the page shows.
    expect(csat.csatRecords.value.filter((r) => r.chatId !== chatId).every((r) => r.status === 'sent')).toBe(true);
    expect(stored(who.orgId || 'default')).toEqual(csat.csatRecords.value);
  });

  it('keeps records per organisation and forgets them all on sign-out', () => {
    const csat = useCsat(() => ADA);
    csat.recordCsatRating('c1', 5, '', T1);
    csat.switchCsatOrg('org-2');
    expect(csat.csatRecords.value).toEqual([]);
    csat.recordCsatRating('c2', 1, '', T1);
    csat.switchCsatOrg('org-1');
    expect(csat.csatRecords.value.map((r) => r.chatId)).toEqual(['c1']);

    window.dispatchEvent(new Event(SIGNOUT_EVENT));
    expect(csat.csatRecords.value).toEqual([]);
    expect(stored('org-1')).toBeNull();
    expect(stored('org-2')).toBeNull();
  });
});

describe("an agent's figures", () => {
  const BO: CsatIdentity = { ...ADA, agentId: 'u-bo', agentName: 'Bo' };

  it.each([
    // name, ratings as [agent, score] (null: survey sent, not rated), agent asked, expected figures
    ['no records: the fixed figures', [], 'u-ada', { average: 4.9, positivePercent: 100, rated: 0, total: 0, distribution: [80, 16, 4, 0, 0] }],
    ['only sent surveys: the fixed figures', [[ADA, null]], 'u-ada', { average: 4.9, positivePercent: 100, rated: 0, total: 1 }],
    ["another agent's ratings do not count", [[BO, 1], [BO, 2]], 'u-ada', { average: 4.9, positivePercent: 100, rated: 0, total: 0 }],
    [
      'only the agent’s own ratings count',
      [[ADA, 5], [ADA, 3], [BO, 1], [ADA, null]],
      'u-ada',
      { average: 4, positivePercent: 50, rated: 2, total: 3, distribution: [50, 0, 50, 0, 0] },
    ],
    ['one decimal', [[BO, 5], [BO, 4], [BO, 4]], 'u-bo', { average: 4.3, positivePercent: 100, rated: 3, total: 3, distribution: [33, 67, 0, 0, 0] }],
  ] as Array<[string, Array<[CsatIdentity, number | null]>, string, Record<string, unknown>]>)('%s', (_name, ratings, agentId, expected) => {
    let who = ADA;
    const csat = useCsat(() => who);
    ratings.forEach(([agent, score], k) => {
      who = agent;
      const chatId = `c${k}`;
      sent(csat, chatId);
      if (score !== null) csat.recordCsatRating(chatId, score, '', T1);
    });
    expect(csat.getAgentCsat(agentId)).toMatchObject(expected);
  });
});
