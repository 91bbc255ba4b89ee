// The campaign time-zone benchmark's page. `__bench.prepare(n)` makes n sample
// contacts; `breakdown()` times the client's audience breakdown, `floor()` a
// plain loop over the same phones (digits, area code, one Map lookup, a count
// per zone); `dialog()` times the time-zone dialog from an input change to its
// table redrawn.

import { createApp, h, nextTick, ref, shallowRef } from 'vue';
import { Quasar } from 'quasar';
import { createPinia } from 'pinia';
import '@quasar/extras/material-icons/material-icons.css';
import 'quasar/src/css/index.sass';

import { w } from '../../../client/core/i18n';
import { AREA_CODE_TIMEZONE_MAP, calculateAudienceTimezoneBreakdown } from '../../../client/campaigns/timezones';
import TimezoneDistributionModal from '../../../client/campaigns/TimezoneDistributionModal.vue';

const MOMENT = new Date('2026-06-15T13:30:00Z');
const CODES = Object.keys(AREA_CODE_TIMEZONE_MAP);
const ZONES = ['Europe/London', 'Asia/Tokyo', 'America/Chicago', 'Not/A_Zone'];

let contacts: Record<string, string>[] = [];
const shown = shallowRef<Record<string, string>[]>([]);
const windowStart = ref(9);
const stagger = ref(true);
const open = ref(false);

// Phones in the forms contacts carry them; one in ten has an explicit zone, one in twenty no mapped code.
function prepare(n: number): number {
  contacts = [];
  for (let i = 0; i < n; i++) {
    const code = CODES[(i * 7919) % CODES.length]!;
    const line = String(1000 + (i % 9000));
    const forms = [`+1${code}555${line}`, `(${code}) 555-${line}`, `${code}-555-${line}`, `1 ${code} 555 ${line}`];
    const c: Record<string, string> = { id: String(i), tc: i % 20 === 7 ? `+44 20 7946 ${line}` : forms[i % 4]! };
    if (i % 10 === 3) c.tz = ZONES[i % ZONES.length]!;
    contacts.push(c);
  }
  return contacts.length;
}

function breakdown(): number {
  const t0 = performance.now();
  const b = calculateAudienceTimezoneBreakdown(contacts, MOMENT, { startHour: 9, endHour: 18 });
  const t = performance.now() - t0;
  if (b.total !== contacts.length) throw new Error('breakdown lost contacts');
  return t;
}

const FLOOR_MAP = new Map(Object.entries(AREA_CODE_TIMEZONE_MAP));
function floor(): number {
  const t0 = performance.now();
  const counts = new Map<string, number>();
  for (const c of contacts) {
    const digits = String(c.tc || '').replace(/\D/g, '');
    const code = digits.length === 11 && digits[0] === '1' ? digits.slice(1, 4) : digits.length === 10 ? digits.slice(0, 3) : '';
    const zone = FLOOR_MAP.get(code) ?? 'America/New_York';
    counts.set(zone, (counts.get(zone) ?? 0) + 1);
  }
  const t = performance.now() - t0;
  if ([...counts.values()].reduce((a, b) => a + b, 0) !== contacts.length) throw new Error('floor lost contacts');
  return t;
}

// The dialog open with the contacts; an input change (the window's first hour) is timed to the redrawn table.
async function dialog(): Promise<number> {
  if (!open.value) {
    shown.value = contacts;
    open.value = true;
    await nextTick();
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  }
  const cell = () => document.querySelector('[data-region="central"] td:last-child')?.textContent?.trim();
  const before = cell();
  const t0 = performance.now();
  windowStart.value = windowStart.value === 9 ? 8 : 9;
  await nextTick();
  const t = performance.now() - t0;
  if (cell() === before) throw new Error('the dialog did not redraw');
  return t;
}

// The same dialog redrawn for a change that needs no recomputation (the dispatch mode): its drawing alone.
async function redraw(): Promise<number> {
  const t0 = performance.now();
  stagger.value = !stagger.value;
  await nextTick();
  return performance.now() - t0;
}

const app = createApp({
  render: () =>
    h(TimezoneDistributionModal, {
      modelValue: open.value,
      contacts: shown.value,
      scheduledDate: MOMENT,
      windowStart: windowStart.value,
      windowEnd: 18,
      staggerByRecipientTz: stagger.value,
      transitionDuration: 0,
    }),
});
app.use(Quasar, {});
app.use(createPinia());
app.config.globalProperties.$w = w;
app.mount('#app');

Object.assign(window, { __bench: { prepare, breakdown, floor, dialog, redraw } });
