// The sales sections' introductions: which section a tab belongs to, and
// whether the user has confirmed its introduction (per user, with the older
// key without the user id still honoured).

import type { TabId } from '../tabs';

export type IntroSection = 'pipeline' | 'daily-todo' | 'timeline';

export const INTRO_KEY_PREFIX = 'quillmere_crm_intro_seen_';

/** Both timelines share one introduction. */
export function introSectionOf(tab: TabId): IntroSection | null {
  if (tab === 'pipeline' || tab === 'daily-todo') return tab;
  if (tab === 'timeline' || tab === 'org-timeline') return 'timeline';
  return null;
}

const userKey = (section: IntroSection, uid: string) => `${INTRO_KEY_PREFIX}${section}_${uid}`;
const olderKey = (section: IntroSection) => `${INTRO_KEY_PREFIX}${section}`;

function read(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function introSeen(section: IntroSection, uid: string): boolean {
  return read(userKey(section, uid)) === 'true' || read(olderKey(section)) === 'true';
}

export function markIntroSeen(section: IntroSection, uid: string): void {
  try {
    localStorage.setItem(userKey(section, uid), 'true');
    localStorage.setItem(olderKey(section), 'true');
  } catch {
    /* storage disabled: the introduction shows again next time */
  }
}

export interface IntroContent {
  title: string;
  badge: string;
  text: string;
  steps: { icon: string; title: string; text: string }[];
}

export const INTROS: Record<IntroSection, IntroContent> = {
  pipeline: {
    title: 'Lead Pipeline',
    badge: 'Sales',
    text: 'The pipeline shows your leads by stage, so you can see what needs a push and what is about to close.',
    steps: [
      { icon: 'person_add', title: 'Add a lead', text: 'Start from a contact or add a new lead.' },
      { icon: 'view_column', title: 'Move it along', text: 'Each column is a stage of your sales process.' },
      { icon: 'paid', title: 'Track the value', text: 'Give each deal a value to see what is at stake.' },
      { icon: 'emoji_events', title: 'Close it', text: 'Mark leads won or lost when they are decided.' },
    ],
  },
  'daily-todo': {
    title: 'Daily ToDo',
    badge: 'Sales',
    text: 'Your follow-ups for today in one list: what is overdue and what is due today.',
    steps: [
      { icon: 'event', title: 'Plan follow-ups', text: 'Each lead can have its next step and a date.' },
      { icon: 'warning', title: 'See what is overdue', text: 'Missed follow-ups stay at the top.' },
      { icon: 'call', title: 'Reach out', text: 'Call or message the contact from the list.' },
      { icon: 'task_alt', title: 'Tick it off', text: 'Done items leave the list.' },
    ],
  },
  timeline: {
    title: 'Timeline',
    badge: 'Sales',
    text: 'What happened with your leads over time; managers can see the whole organisation.',
    steps: [
      { icon: 'history', title: 'Follow the history', text: 'Stage changes and contacts in date order.' },
      { icon: 'filter_alt', title: 'Narrow it down', text: 'Look at one period or one lead.' },
      { icon: 'groups', title: 'See the team', text: 'The organisation view shows every rep.' },
      { icon: 'insights', title: 'Learn from it', text: 'Spot where leads stall.' },
    ],
  },
};
