// The contact import intake benchmark's page. It mounts the real import wizard;
// `__bench.intake('import' | 'floor')` builds a 100 MB CSV of about a million
// rows as a File and resolves with the milliseconds from choosing it until the
// column mapping screen is painted ('import'), or until the same first 2 MiB are
// sliced, decoded and split into lines and a frame is painted ('floor').

import { createApp, h } from 'vue';
import { Notify, Quasar } from 'quasar';
import { createPinia } from 'pinia';
import '@quasar/extras/material-icons/material-icons.css';
import 'quasar/src/css/index.sass';

import { i18nPlugin } from '../../../client/core/i18n/plugin';
import ContactImport from '../../../client/crm/import/ContactImport.vue';

const app = createApp({ setup: () => () => h(ContactImport) });
app.use(Quasar, { plugins: { Notify } });
app.use(createPinia());
app.use(i18nPlugin);
app.mount('#app');

const HEADER = 'First Name,Last Name,Email,Phone,Company,Tags,Notes\n';

/** About 100 MB in about a million rows, made of repeated blocks so the page never holds it as one string. */
function bigCsv(): File {
  const rows: string[] = [];
  for (let k = 0; k < 1000; k++) {
    rows.push(`Person${k},Surname ${k},person.${k}@example.com,+1 415 555 ${String(k).padStart(4, '0')},"Company ${k}, Inc.","VIP,Lead",called on ${k % 28 + 1} May about the renewal quote\n`);
  }
  const block = rows.join('');
  const parts: string[] = [HEADER];
  const size = 100 * 1024 * 1024 - 1024;
  for (let total = HEADER.length; total + block.length <= size; total += block.length) parts.push(block);
  return new File(parts, 'big-contacts.csv', { type: 'text/csv' });
}

const painted = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));

function until(test: () => boolean): Promise<void> {
  return new Promise((resolve) => {
    const check = () => (test() ? resolve() : requestAnimationFrame(check));
    check();
  });
}

async function intake(which: 'import' | 'floor'): Promise<{ ms: number; bytes: number; previewed?: number }> {
  const file = bigCsv();
  // The File's bytes travel to the browser's blob store first; reading its last byte waits for that, outside the timing.
  await file.slice(file.size - 1).text();
  await painted();
  const t0 = performance.now();
  if (which === 'floor') {
    const lines = (await file.slice(0, 2 * 1024 * 1024).text()).split(/\r\n|\n|\r/);
    document.title = String(lines.length);
    await painted();
    return { ms: performance.now() - t0, bytes: file.size };
  }
  const input = document.querySelector<HTMLInputElement>('[data-testid="import-file"]')!;
  const dt = new DataTransfer();
  dt.items.add(file);
  input.files = dt.files;
  input.dispatchEvent(new Event('change', { bubbles: true }));
  const next = () => document.querySelector<HTMLButtonElement>('[data-testid="import-to-mapping"]');
  await until(() => !!document.querySelector('[data-testid="import-file-info"]') && !!next() && !next()!.disabled);
  const previewed = performance.now() - t0;
  next()!.click();
  await until(() => !!document.querySelector('[data-testid="import-mapping"] [data-testid="import-column-0"]'));
  await painted();
  return { ms: performance.now() - t0, bytes: file.size, previewed };
}

Object.assign(window, { __bench: { intake } });
