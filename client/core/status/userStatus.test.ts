import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { useUserStatusStore } from './userStatus';
import { usePushNotificationStore } from '../alerts/pushNotification';
import { STATUS_EVENT, STATUS_KEY } from './rules';
import { FakeAudio } from '../alerts/testAudio';

const fetchMock = vi.fn(async (_url: string, _init?: RequestInit) => new Response('{"ok":true}'));
const MIN = 60_000;
const WED_NOON = new Date(2024, 0, 3, 12, 0).getTime(); // local time

/** One window of the client: its own Pinia with both stores. */
function openWindow() {
  const pinia: Pinia = createPinia();
  setActivePinia(pinia);
  return { status: useUserStatusStore(), alerts: usePushNotificationStore(), pinia };
}

const stored = () => JSON.parse(localStorage.getItem(STATUS_KEY)!);
const statusWrites = () =>
  fetchMock.mock.calls
    .map((c) => c[0])
    .filter((u) => u.startsWith('/proc2/process?a=pf&k=user_status&v='))
    .map((u) => JSON.parse(decodeURIComponent(u.split('&v=')[1])));

beforeEach(() => {
  localStorage.clear();
  fetchMock.mockClear();
  FakeAudio.reset();
  vi.stubGlobal('fetch', fetchMock);
  vi.stubGlobal('Audio', FakeAudio);
  vi.useFakeTimers({ now: WED_NOON });
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('choosing a status', () => {
  it.each([
    ['away', { code: 'away', text: '', emoji: '🌙', clearAt: null, clearDuration: 'never', dnd: false }, 'AWAY', null],
    ['oof', { code: 'oof', text: 'Out of Office', emoji: '🌴', clearAt: null, clearDuration: 'never', dnd: false }, 'AWAY', null],
    ['busy', { code: 'busy', text: 'Do Not Disturb', emoji: '⛔', clearAt: WED_NOON + 120 * MIN, clearDuration: '2h', dnd: true }, 'ACTIVE_DESKTOP', WED_NOON + 120 * MIN],
  ])('%s sets its fields, stores them and steers alerts', (code, record, presence, snoozeUntil) => {
    const { status, alerts } = openWindow();
    status.setAvailability(code);
    expect(stored()).toEqual(record);
    expect(statusWrites().at(-1)).toEqual(record);
    expect([alerts.devicePresence, alerts.snoozeUntil]).toEqual([presence, snoozeUntil]);
  });

  it.each([
    ['meeting', 'In a meeting', WED_NOON + 60 * MIN, 'ACTIVE_DESKTOP'],
    ['commuting', 'Commuting', WED_NOON + 30 * MIN, 'ACTIVE_DESKTOP'],
    ['sick', 'Out sick', new Date(2024, 0, 3, 23, 59, 59, 999).getTime(), 'AWAY'],
    ['vacation', 'Vacationing', new Date(2024, 0, 7, 23, 59, 59, 999).getTime(), 'AWAY'],
    ['remote', 'Working remotely', new Date(2024, 0, 3, 23, 59, 59, 999).getTime(), 'ACTIVE_DESKTOP'],
  ])('preset %s', (code, text, clearAt, presence) => {
    const { status, alerts } = openWindow();
    status.setPreset(code);
    expect(stored()).toMatchObject({ code, text, clearAt, dnd: false });
    expect(alerts.devicePresence).toBe(presence);
  });

  it('an unknown preset or availability code changes nothing', () => {
    const { status } = openWindow();
    status.setPreset('gardening');
    status.setAvailability('asleep');
    expect(localStorage.getItem(STATUS_KEY)).toBeNull();
    expect(status.currentCode).toBe('available');
  });

  it('raises the change event with the six fields', () => {
    const seen: unknown[] = [];
    const listener = (e: Event) => seen.push((e as CustomEvent).detail);
    window.addEventListener(STATUS_EVENT, listener);
    openWindow().status.setPreset('meeting');
    window.removeEventListener(STATUS_EVENT, listener);
    expect(seen).toEqual([stored()]);
  });
});

describe('custom status', () => {
  it('trims the text; only an emoji is kept and shown; nothing at all clears', () => {
    const { status } = openWindow();
    status.setCustomStatus({ text: '  Lunch  ', emoji: '🥪', clearDuration: '1h' });
    expect(stored()).toMatchObject({ code: 'custom', text: 'Lunch', emoji: '🥪', clearDuration: '1h', clearAt: WED_NOON + 60 * MIN });
    expect(status.menuDisplayLabel).toBe('🥪 Lunch (1h)');

    status.setCustomStatus({ text: '   ', emoji: '🎧' });
    expect(stored()).toMatchObject({ code: 'custom', text: '', emoji: '🎧', clearDuration: 'never', clearAt: null });
    expect([status.hasActiveStatus, status.displayEmoji]).toEqual([true, '🎧']);

    status.setCustomStatus({ text: ' ', emoji: '' });
    expect(stored()).toMatchObject({ code: 'available', emoji: '' });
    expect(status.hasActiveStatus).toBe(false);
  });

  it.each([
    // set at, duration, expected snooze in minutes
    ['clearing in 90 seconds snoozes for 2 minutes', new Date(2024, 0, 3, 23, 58, 30).getTime(), 'today', 2],
    ['clearing in 30 minutes snoozes for 30', WED_NOON, '30m', 30],
    ['never clearing snoozes for 120', WED_NOON, 'never', 120],
  ])('do not disturb %s', (_name, now, clearDuration, minutes) => {
    vi.setSystemTime(now);
    const { status, alerts } = openWindow();
    status.setCustomStatus({ text: 'Focus', clearDuration, dnd: true });
    expect(alerts.snoozeUntil).toBe(now + minutes * MIN);
  });
});

describe('ending a status', () => {
  it('"Available" after "Do Not Disturb" ends the snooze it started', () => {
    const { status, alerts } = openWindow();
    status.setAvailability('busy');
    expect(alerts.isSnoozed).toBe(true);
    status.setAvailability('available');
    expect([alerts.isSnoozed, alerts.snoozeUntil, alerts.devicePresence]).toEqual([false, null, 'ACTIVE_DESKTOP']);
    expect(stored()).toEqual({ code: 'available', text: '', emoji: '', clearAt: null, clearDuration: 'never', dnd: false });
  });

  it('clearing a status without do-not-disturb leaves an own snooze alone', () => {
    const { status, alerts } = openWindow();
    alerts.setSnooze('1h');
    status.setPreset('meeting');
    status.clearStatus();
    expect(alerts.isSnoozed).toBe(true);
  });

  it('leaving do-not-disturb for another status ends its snooze too', () => {
    const { status, alerts } = openWindow();
    status.setAvailability('busy');
    status.setPreset('meeting');
    expect(alerts.isSnoozed).toBe(false);
  });

  it('an expired status reads as available at once and is cleared at the next 30-second check', async () => {
    const { status } = openWindow();
    status.setPreset('commuting'); // clears after 30 minutes
    await vi.advanceTimersByTimeAsync(29 * MIN + 30_000);
    expect(status.menuDisplayLabel).toBe('🚌 Commuting (1m)');
    expect(stored().code).toBe('commuting');

    await vi.advanceTimersByTimeAsync(30_000);
    expect(status.menuDisplayLabel).toBe('Status: Available');
    expect(stored().code).toBe('available');
  });

  it('a stored status past its clear time is not restored; a current one is', () => {
    localStorage.setItem(STATUS_KEY, JSON.stringify({ code: 'meeting', text: 'In a meeting', emoji: '🗓️', clearAt: WED_NOON - 1, clearDuration: '1h', dnd: false }));
    expect(openWindow().status.currentCode).toBe('available');

    localStorage.setItem(STATUS_KEY, JSON.stringify({ code: 'meeting', text: 'In a meeting', emoji: '🗓️', clearAt: WED_NOON + MIN, clearDuration: '1h', dnd: false }));
    expect(openWindow().status.menuDisplayLabel).toBe('🗓️ In a meeting (1m)');
  });
});

describe('other sources', () => {
  it('applies the record’s user_status as JSON text or object and ignores junk', () => {
    const { status } = openWindow();
    status.syncFromGvars({ user_status: JSON.stringify({ code: 'away', emoji: '🌙' }) });
    expect(status.isAway).toBe(true);
    status.syncFromGvars({ user_status: { code: 'oof', text: 'Out of Office' } });
    expect(status.isOof).toBe(true);
    for (const junk of ['{broken', '', 42, null, ['x']]) status.syncFromGvars({ user_status: junk });
    status.syncFromGvars(null);
    expect(status.isOof).toBe(true);

    status.syncFromGvars({ user_status: { code: 'busy', clearAt: WED_NOON - 1 } });
    expect([status.currentCode, stored().code]).toEqual(['available', 'available']);
  });

  it('follows a status written by another window, and its snooze, through storage events', () => {
    const second = openWindow();
    const first = openWindow();
    first.status.setAvailability('busy');

    // The browser tells every other window of the origin about both writes.
    for (const key of [STATUS_KEY, 'quillmere_alert_prefs']) {
      window.dispatchEvent(new StorageEvent('storage', { key, newValue: localStorage.getItem(key) }));
    }
    setActivePinia(second.pinia);
    expect([second.status.isBusy, second.status.menuDisplayLabel]).toEqual([true, '⛔ Do Not Disturb (2h)']);
    expect(second.alerts.isSnoozed).toBe(true);

    window.dispatchEvent(new StorageEvent('storage', { key: STATUS_KEY, newValue: '{garbage' }));
    expect(second.status.isBusy).toBe(true);
  });
});
