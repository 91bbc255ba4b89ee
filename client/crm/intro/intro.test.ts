import { beforeEach, describe, expect, test } from 'vitest';
import { introSectionOf, introSeen, markIntroSeen } from './intro';

describe('sales introductions', () => {
  beforeEach(() => localStorage.clear());

  test('both timelines share one section; other tabs have none', () => {
    expect(['pipeline', 'daily-todo', 'timeline', 'org-timeline', 'contacts'].map((t) => introSectionOf(t as never))).toEqual([
      'pipeline',
      'daily-todo',
      'timeline',
      'timeline',
      null,
    ]);
  });

  test('seen once per section and user; confirming sets both keys', () => {
    expect(introSeen('pipeline', 'u1')).toBe(false);
    markIntroSeen('pipeline', 'u1');
    expect(localStorage.getItem('quillmere_crm_intro_seen_pipeline_u1')).toBe('true');
    expect(localStorage.getItem('quillmere_crm_intro_seen_pipeline')).toBe('true');
    expect(introSeen('daily-todo', 'u1')).toBe(false);
  });

  test('the older key without the user id is honoured', () => {
    localStorage.setItem('quillmere_crm_intro_seen_timeline', 'true');
    expect(introSeen('timeline', 'u9')).toBe(true);
    localStorage.setItem('quillmere_crm_intro_seen_daily-todo_u1', 'yes');
    expect(introSeen('daily-todo', 'u1')).toBe(false);
  });
});
