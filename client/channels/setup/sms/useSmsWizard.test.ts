// The wizard's platform flow with a fake platform: opening (brand and draft at
// once, platform draft first), resume and discard, auto-save with fake timers,
// one order per click, failures that keep the step, documents and the bundle.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { nextTick, ref } from 'vue';
import { resetWizardState, useSmsWizard, type WizardEnv, AUTO_SAVE_MS } from './useSmsWizard';
import { draftKey } from './rules';

type Handler = (init: RequestInit | undefined, q: URLSearchParams) => unknown;
let routes: Record<string, Handler>;
let calls: { a: string; body?: unknown }[];
let stored: Map<string, string>;
let notices: string[];
let logs: string[];
let added: number;

function makeEnv(): WizardEnv {
  return {
    fetch: (async (input: RequestInfo | URL, init?: RequestInit) => {
      const q = new URL(String(input), 'http://x').searchParams;
      const a = q.get('a')!;
      const body = typeof init?.body === 'string' ? JSON.parse(init.body) : init?.body;
      calls.push({ a, body });
      const h = routes[a];
      const out = h ? await h(init, q) : { ok: true };
      if (out instanceof Error) throw out;
      return new Response(typeof out === 'string' ? out : JSON.stringify(out));
    }) as typeof fetch,
    storage: {
      getItem: (k) => stored.get(k) ?? null,
      setItem: (k, v) => void stored.set(k, v),
      removeItem: (k) => void stored.delete(k),
    },
    notify: (_t, text, raw = '') => void notices.push(text + raw),
    log: (...a) => void logs.push(a.map(String).join(' ')),
    orgSlug: () => 'acme',
    confirm: async () => true,
  };
}

const INBOXES = ref([{ id: 'i-main', n: 'Main' }]);
const flush = async () => {
  for (let i = 0; i < 6; i++) {
    await Promise.resolve();
    await nextTick();
  }
};

beforeEach(() => {
  vi.useFakeTimers();
  resetWizardState();
  routes = {
    getSmsBrandInfo: () => ({ ok: true, os: 'acme-slug', org: { legalName: 'Acme Inc', firstName: 'Ada', lastName: 'Lee', email: 'ada@acme.test', phone: '4085550100', street: '1 Main St', state: 'CA' }, crbid: '', hasBrand: false }),
    getSmsDraft: () => ({ ok: true, hasDraft: false }),
    getSmsCountries: () => ({ ok: true, countries: [] }),
  };
  calls = [];
  stored = new Map();
  notices = [];
  logs = [];
  added = 0;
});
const made: ReturnType<typeof useSmsWizard>[] = [];
afterEach(() => {
  for (const w of made.splice(0)) w.dispose();
  vi.useRealTimers();
});

// Each wizard watches the shared form until disposed, as the dialog does on unmount.
function wizard() {
  for (const w of made.splice(0)) w.dispose();
  const w = useSmsWizard(makeEnv(), () => added++, INBOXES);
  made.push(w);
  return w;
}

describe('opening', () => {
  it('asks for brand info and the draft at once, and fills the brand, contact, address and signer', async () => {
    let releaseBrand!: () => void;
    const brand = routes.getSmsBrandInfo;
    routes.getSmsBrandInfo = async (i, q) => {
      await new Promise<void>((r) => (releaseBrand = r));
      return brand(i, q);
    };
    const w = wizard();
    const opened = w.onOpen();
    await flush();
    // The draft search went out while the brand answer is still awaited.
    expect(calls.map((c) => c.a).sort()).toEqual(['getSmsBrandInfo', 'getSmsCountries', 'getSmsDraft']);
    releaseBrand();
    await opened;
    expect(w.state.brand).toMatchObject({ legalName: 'Acme Inc', contactName: 'Ada Lee', contactEmail: 'ada@acme.test', contactPhone: '4085550100' });
    expect(w.state.address).toMatchObject({ street: '1 Main St', region: 'CA' });
    expect(w.state.signerName).toBe('Ada Lee');
    expect(w.orgSlug.value).toBe('acme-slug');
  });

  it('offers the platform draft before the local one, the local one of this organisation otherwise, and nothing for bad text', async () => {
    stored.set(draftKey('acme-slug'), JSON.stringify({ country: 'US', current_step: 2, form_data: { legalName: 'Local' } }));
    routes.getSmsDraft = () => ({ ok: true, hasDraft: true, draft: { country: 'GB', country_name: 'United Kingdom', current_step: 'intl-docs', form_data: {} } });
    let w = wizard();
    await w.onOpen();
    expect(w.draftOffer.value?.country).toBe('GB');

    routes.getSmsDraft = () => new Error('offline');
    w = wizard();
    await w.onOpen();
    expect(w.draftOffer.value?.form_data.legalName).toBe('Local');

    stored.set(draftKey('acme-slug'), '{not json');
    w = wizard();
    await w.onOpen();
    expect(w.draftOffer.value).toBeNull();
  });

  it('resumes a US draft on its step, an international one with its regulations and number; discarding removes both copies', async () => {
    routes.getSmsDraft = () => ({ ok: true, hasDraft: true, draft: { country: 'US', current_step: 3, form_data: { legalName: 'Draft Co', street: '9 Elm St' }, selected_inbox: 'i-main', auto_reply: 'Hey' } });
    let w = wizard();
    await w.onOpen();
    await w.resume();
    expect([w.state.step, w.state.brand.legalName, w.state.brand.street, w.state.autoReply]).toEqual([3, 'Draft Co', '9 Elm St', 'Hey']);
    expect(notices).toContain('Draft restored. You can continue right where you left off.');

    resetWizardState();
    routes.getSmsDraft = () => ({ ok: true, hasDraft: true, draft: { country: 'GB', current_step: 'intl-number', selected_did: '447700000001', uploaded_docs: [{ doc_type: 'business_registration', id: 'd1' }] } });
    routes.getCountryRegulations = () => ({ ok: true, iso: 'GB', country_name: 'United Kingdom', recommended_number_type: 'mobile', required_documents: [] });
    w = wizard();
    await w.onOpen();
    await w.resume();
    expect([w.state.country, w.state.step, w.state.selectedIntl]).toEqual(['GB', 'intl-number', '447700000001']);
    expect(w.regulations.value?.country_name).toBe('United Kingdom');
    expect(w.state.uploadedDocs).toEqual([{ doc_type: 'business_registration', id: 'd1' }]);

    stored.set(draftKey('acme-slug'), '{}');
    await w.discard();
    expect(stored.has(draftKey('acme-slug'))).toBe(false);
    expect(calls.at(-1)!.a).toBe('deleteSmsDraft');
    expect([w.state.step, w.state.country]).toEqual([0, 'US']);
  });
});

describe('auto-save', () => {
  it('waits for 1500 ms of quiet, writes both copies and shows "Saved"; a failed post is only logged', async () => {
    const w = wizard();
    await w.onOpen();
    w.goTo(1);
    await flush();
    w.state.brand.city = 'San Jose';
    await flush();
    vi.advanceTimersByTime(AUTO_SAVE_MS - 1);
    w.state.brand.city = 'San José';
    await flush();
    vi.advanceTimersByTime(AUTO_SAVE_MS - 1);
    await flush();
    expect(calls.filter((c) => c.a === 'saveSmsDraft')).toHaveLength(0);
    vi.advanceTimersByTime(1);
    await flush();
    const saves = calls.filter((c) => c.a === 'saveSmsDraft');
    expect(saves).toHaveLength(1);
    expect(saves[0].body).toMatchObject({ country: 'US', country_name: 'United States', current_step: 1, form_data: { city: 'San José', legalName: 'Acme Inc' } });
    expect(JSON.parse(stored.get(draftKey('acme-slug'))!)).toMatchObject({ current_step: 1 });
    expect(w.saveStatus.value).toBe('saved');

    routes.saveSmsDraft = () => ({ ok: false, err: 'busy' });
    w.state.brand.city = 'Campbell';
    await flush();
    vi.advanceTimersByTime(AUTO_SAVE_MS);
    await flush();
    expect(logs.some((l) => l.startsWith('Draft auto-save sync delayed'))).toBe(true);
    expect(notices).toEqual([]);
  });

  it('skips step 0 without a legal name, and nothing is saved after closing', async () => {
    const w = wizard();
    routes.getSmsBrandInfo = () => ({ ok: true, org: {} });
    await w.onOpen();
    w.state.inbox = 'i-main';
    await flush();
    vi.advanceTimersByTime(AUTO_SAVE_MS);
    await flush();
    expect(calls.filter((c) => c.a === 'saveSmsDraft')).toHaveLength(0);
    w.state.brand.legalName = 'Acme';
    await flush();
    w.closed();
    await flush();
    vi.advanceTimersByTime(AUTO_SAVE_MS * 2);
    await flush();
    expect(calls.filter((c) => c.a === 'saveSmsDraft')).toHaveLength(0);
  });

  it('a provisioning cancels the pending save, so the finished application is not saved back while or after it runs', async () => {
    let release!: (v: unknown) => void;
    routes.provisionLocal10dlc = () => new Promise((r) => (release = r));
    const w = wizard();
    await w.onOpen();
    w.goTo(3);
    w.state.inbox = 'i-main';
    w.state.selectedLocal = '14085550200';
    await flush();
    vi.advanceTimersByTime(AUTO_SAVE_MS);
    await flush();
    calls = [];
    w.state.autoReply = 'Changed';
    await flush();
    const done = w.provision('local');
    await flush();
    // The carrier takes its time; the debounce would have run out meanwhile.
    vi.advanceTimersByTime(AUTO_SAVE_MS * 2);
    await flush();
    release({ ok: true, did: '14085550200', id: 'ch-1' });
    await done;
    vi.advanceTimersByTime(AUTO_SAVE_MS * 3);
    await flush();
    expect(calls.map((c) => c.a)).toEqual(['provisionLocal10dlc']);
    expect(w.state.step).toBe(4);
    expect(w.state.result).toEqual({ did: '14085550200', phone: '+1 (408) 555-0200', id: 'ch-1' });
    expect(added).toBe(1);
    expect(calls[0].body).toEqual({ d: '14085550200', g: 'i-main', n: 'SMS/MMS (0200)', fr: 'Changed' });
  });
});

describe('submissions', () => {
  it('sends one order per click and keeps the step and form on a refusal or a network failure', async () => {
    let release!: (v: unknown) => void;
    routes.provisionTfn = () => new Promise((r) => (release = r));
    const w = wizard();
    await w.onOpen();
    w.goTo(3);
    Object.assign(w.state, { strategy: 'tollfree', inbox: 'i-main', selectedTollFree: '18885550140', channelName: 'Support line' });
    const first = w.provision('tollfree');
    await flush();
    await w.provision('tollfree');
    expect(calls.filter((c) => c.a === 'provisionTfn')).toHaveLength(1);
    expect(w.busy.value).toBe('tollfree');
    release({ ok: false, err: 'This number was just taken.' });
    await first;
    expect(notices).toEqual(['This number was just taken.']);
    expect([w.state.step, w.state.channelName, w.busy.value]).toEqual([3, 'Support line', '']);

    routes.provisionTfn = () => new TypeError('Failed to fetch');
    await w.provision('tollfree');
    expect(notices.at(-1)).toBe('Network error provisioning toll-free number.');
    expect(w.state.step).toBe(3);
  });

  it.each([
    ['a portable landline', { ok: true, canHost: true, carrier: 'AT&T Business', type: 'landline', isMobile: false }, true],
    ['a mobile', { ok: true, canHost: false, isMobile: true }, false],
    ['a refusal', { ok: false, err: 'bad number' }, false],
  ])('hosted road with %s: the order goes only for a hostable number', async (_, answer, ordered) => {
    routes.checkPortability = () => answer;
    routes.submitHostedNumber = () => ({ ok: true, id: 'ch-h', did: '14155550100' });
    const w = wizard();
    await w.onOpen();
    w.goTo(3);
    Object.assign(w.state, { strategy: 'existing', inbox: 'i-main', existingNumber: '(415) 555' });
    await w.checkPortability();
    expect(calls.some((c) => c.a === 'checkPortability')).toBe(false);
    w.state.existingNumber = '(415) 555-0100';
    await w.checkPortability();
    await w.submitHosted();
    expect(calls.some((c) => c.a === 'submitHostedNumber')).toBe(ordered);
    expect(w.state.step).toBe(ordered ? 4 : 3);
  });

  it('sends the hosted order as form data, the signature only when one was drawn, and the bill when chosen', async () => {
    routes.checkPortability = () => ({ ok: true, canHost: true, carrier: 'AT&T', type: 'landline' });
    routes.submitHostedNumber = () => ({ ok: false, err: 'Signer name and title are required' });
    const w = wizard();
    await w.onOpen();
    w.goTo(3);
    Object.assign(w.state, { strategy: 'existing', inbox: 'i-main', existingNumber: '(415) 555-0100' });
    await w.checkPortability();
    await w.submitHosted();
    let fd = calls.find((c) => c.a === 'submitHostedNumber')!.body as FormData;
    expect(Object.fromEntries([...fd.keys()].map((k) => [k, fd.get(k)]))).toEqual({
      did: '4155550100',
      g: 'i-main',
      n: 'SMS/MMS (0100)',
      fr: w.state.autoReply,
      adminName: 'Ada Lee',
      jobTitle: 'Administrator',
      signatureData: '',
    });
    expect(notices).toEqual(['Signer name and title are required']);
    expect(w.state.step).toBe(3);
    calls = [];
    w.state.signatureData = 'data:image/png;base64,AAAA';
    w.state.billFile = new File(['%PDF'], 'bill.pdf', { type: 'application/pdf' });
    await w.submitHosted();
    fd = calls.find((c) => c.a === 'submitHostedNumber')!.body as FormData;
    expect(fd.get('signatureData')).toBe('data:image/png;base64,AAAA');
    expect((fd.get('bill') as File).name).toBe('bill.pdf');
  });

  it('saves the brand and keeps its registry id; refuses a brand without its fields', async () => {
    routes.saveSmsBrand = () => ({ ok: true, crbid: 'BX12' });
    const w = wizard();
    await w.onOpen();
    w.goTo(1);
    w.state.brand.postalCode = '';
    await w.saveBrand();
    expect(notices).toEqual(['Please fill in all required brand fields.']);
    w.state.brand.postalCode = '95110';
    w.state.brand.city = 'San Jose';
    await w.saveBrand();
    expect([w.state.brand.crbid, w.state.brand.hasBrand, w.state.step]).toEqual(['BX12', true, 2]);
  });

  it('uploads documents of the accepted kinds and size, one per type, and submits the bundle', async () => {
    let n = 0;
    routes.uploadRegulatoryDoc = (init) => {
      const fd = init!.body as FormData;
      return { ok: true, id: `d${++n}`, doc_type: fd.get('doc_type'), file_name: (fd.get('file') as File).name };
    };
    routes.submitIntlRegulatoryBundle = () => ({ ok: true, id: 'ch-9', activation_fee: 1.15 });
    routes.getCountryRegulations = () => ({ ok: true, country_name: 'United Kingdom', required_documents: [{ doc_type: 'reg', title: 'Reg', required: true }] });
    routes.getIntlDids = () => ({ ok: true, dids: [{ d: '447700000001', locality: 'London' }] });
    const w = wizard();
    await w.onOpen();
    w.selectCountry('GB');
    await w.continueFromCountry();
    stored.set(draftKey('acme-slug'), '{"country":"GB"}');
    w.goTo('intl-docs');
    await w.docsNext();
    expect(notices.at(-1)).toBe('Please upload all required regulatory compliance documents.');
    const big = new File([new Uint8Array(8_388_609)], 'big.pdf', { type: 'application/pdf' });
    await w.uploadDoc('reg', big);
    await w.uploadDoc('reg', new File(['x'], 'notes.txt'));
    expect(calls.filter((c) => c.a === 'uploadRegulatoryDoc')).toHaveLength(0);
    await w.uploadDoc('reg', new File([new Uint8Array(8_388_608)], 'a.PDF'));
    await w.uploadDoc('reg', new File(['x'], 'b.jpeg'));
    expect(w.state.uploadedDocs).toEqual([{ id: 'd2', doc_type: 'reg', file_name: 'b.jpeg' }]);
    await w.docsNext();
    expect([w.state.step, w.state.selectedIntl, w.state.inbox]).toEqual(['intl-number', '447700000001', 'i-main']);
    w.numberNext();
    await w.submitBundle();
    expect(notices.at(-1)).toBe('Please check the box authorizing channel activation and recurring billing.');
    w.state.consent = true;
    await w.submitBundle();
    expect(calls.find((c) => c.a === 'submitIntlRegulatoryBundle')!.body).toMatchObject({
      country: 'GB',
      country_name: 'United Kingdom',
      phone_number: '447700000001',
      number_type: 'mobile',
      inbox_id: 'i-main',
      channel_name: 'SMS/MMS (0001)',
      uploaded_docs: [{ doc_type: 'reg' }],
    });
    expect(w.state.step).toBe('intl-confirmation');
    expect(stored.has(draftKey('acme-slug'))).toBe(false);
    expect(added).toBe(1);
  });
});
