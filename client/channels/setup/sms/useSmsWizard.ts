// The SMS set-up wizard's state and its platform calls. The form lives for the
// page session (closing keeps it, except the step and the country); drafts are
// saved locally and on the platform so an unfinished application can resume.

import { reactive, ref, shallowRef, watch, type Ref } from 'vue';
import { readAnswer, type PlatformAnswer } from '../../../core/api/answer';
import { readDirectory, isOutboundOnly, type SmsCountry } from './countries';
import {
  applyFormData,
  buildDraft,
  defaultChannelName,
  draftKey,
  identityReady,
  addressReady,
  brandReady,
  formatNumber,
  newAddress,
  newBrand,
  readDraft,
  readRegulations,
  resumeStep,
  skipAutoSave,
  type Draft,
  type Regulations,
  type Step,
} from './rules';

export type Notice = 'positive' | 'negative' | 'warning' | 'info';

/** What the wizard needs from its surroundings; tests give fakes. */
export interface WizardEnv {
  fetch: typeof fetch;
  storage: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;
  /** `text` is translated; `raw` (platform text) is shown as it is. */
  notify: (type: Notice, text: string, raw?: string) => void;
  log: (...args: unknown[]) => void;
  /** The organisation slug before the brand answer names one. */
  orgSlug: () => string;
  /** Asks a yes/no question; resolves true on yes. */
  confirm: (title: string, message: string) => Promise<boolean>;
}

export const AUTO_SAVE_MS = 1500;
export const DEFAULT_AUTO_REPLY = 'Thanks for contacting us! We received your message and will review it shortly. Reply STOP to opt out.';
export const MAX_DOC_BYTES = 8_388_608;
export const DOC_EXTENSIONS = ['.pdf', '.png', '.jpg', '.jpeg'];

export interface NumberChoice {
  d: string;
  locality?: string;
  rate_center?: string;
}

function newState() {
  return {
    step: 0 as Step,
    country: 'US',
    strategy: 'local' as 'local' | 'tollfree' | 'existing',
    brand: newBrand(),
    address: newAddress(),
    uploadedDocs: [] as Record<string, unknown>[],
    inbox: '',
    autoReply: DEFAULT_AUTO_REPLY,
    channelName: '',
    existingNumber: '',
    portability: null as null | { canHost: boolean; carrier: string; type: string; isMobile: boolean },
    signerName: '',
    signerTitle: 'Administrator',
    signatureData: '',
    billFile: null as File | null,
    areaCode: '408',
    localDids: [] as NumberChoice[],
    selectedLocal: '',
    tollFreeDids: [] as NumberChoice[],
    selectedTollFree: '',
    intlDids: [] as NumberChoice[],
    selectedIntl: '',
    numberType: '',
    consent: false,
    result: null as null | { did: string; phone: string; id: string },
    confirmation: null as null | Record<string, unknown>,
  };
}
export type WizardState = ReturnType<typeof newState>;

// One wizard is open at a time; its form outlives the dialog.
const shared = reactive(newState()) as WizardState;
export function wizardState(): WizardState {
  return shared;
}
export function resetWizardState(): void {
  Object.assign(shared, newState());
}

const str = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
const errOf = (a: PlatformAnswer | null) => str(a?.err) || str(a?.error) || str(a?.msg);
const numbersOf = (a: PlatformAnswer | null): NumberChoice[] =>
  (Array.isArray(a?.dids) ? (a!.dids as unknown[]) : [])
    .map((x) => (typeof x === 'string' ? { d: x } : x && typeof x === 'object' ? (x as Record<string, unknown>) : null))
    .filter((x): x is Record<string, unknown> => !!x && !!str(x.d))
    .map((x) => ({ d: str(x.d), locality: str(x.locality), rate_center: str(x.rate_center) }));

export function useSmsWizard(env: WizardEnv, emitAdded: () => void, inboxes: Ref<{ id: string; n: string }[]>) {
  const s = shared;
  const countries = shallowRef<SmsCountry[]>([]);
  const regulations = shallowRef<Regulations | null>(null);
  const regulationsFor = ref('');
  const orgSlug = ref(env.orgSlug());
  const busy = ref('');
  const uploading = ref('');
  const saveStatus = ref<'' | 'saving' | 'saved'>('');
  const savedAt = ref<Date | null>(null);
  const draftOffer = shallowRef<Draft | null>(null);
  /** A local-number search has answered (its list may be empty). */
  const searched = ref(false);

  async function get(path: string): Promise<PlatformAnswer | null> {
    const res = await env.fetch(path, { headers: { Accept: 'application/json' } });
    return readAnswer(res);
  }
  async function post(path: string, body?: unknown): Promise<PlatformAnswer | null> {
    const init: RequestInit = { method: 'POST', headers: { Accept: 'application/json' } };
    if (body instanceof FormData) init.body = body;
    else if (body !== undefined) {
      init.body = JSON.stringify(body);
      init.headers = { Accept: 'application/json', 'Content-Type': 'application/json' };
    }
    const res = await env.fetch(path, init);
    return readAnswer(res);
  }

  /** Runs one submit at a time; a second click while one runs does nothing. */
  async function once(name: string, work: () => Promise<void>): Promise<void> {
    if (busy.value) return;
    busy.value = name;
    try {
      await work();
    } finally {
      busy.value = '';
    }
  }

  // ---- directory and regulations ----

  async function loadCountries(): Promise<void> {
    let answer: unknown = null;
    try {
      answer = await get('/proc/chan?a=getSmsCountries');
    } catch (e) {
      env.log('[SMS] country directory failed', e);
    }
    const dir = readDirectory(answer);
    if (dir.fallback) env.log('Using fallback carrier countries list');
    countries.value = dir.countries;
  }

  let regSeq = 0;
  async function loadRegulations(iso: string): Promise<void> {
    const seq = ++regSeq;
    regulations.value = null;
    regulationsFor.value = '';
    let reg: Regulations | null = null;
    try {
      reg = readRegulations(await get(`/proc/chan?a=getCountryRegulations&iso=${encodeURIComponent(iso)}`), iso);
    } catch (e) {
      env.log('[SMS] regulations failed', e);
    }
    if (seq !== regSeq) return;
    if (!reg) env.log(`[SMS] no regulations for ${iso}`);
    regulations.value = reg;
    regulationsFor.value = iso;
    if (reg && !s.numberType) s.numberType = reg.recommended_number_type || 'mobile';
  }

  const countryOf = (iso: string) => countries.value.find((c) => c.iso === iso) ?? null;
  const outboundOnly = () => isOutboundOnly(s.country, regulations.value);

  function selectCountry(iso: string): void {
    if (iso === s.country && regulationsFor.value === iso) return;
    s.country = iso;
    s.address.country = iso;
    s.numberType = '';
    s.intlDids = [];
    s.selectedIntl = '';
    if (iso !== 'US') void loadRegulations(iso);
  }

  async function continueFromCountry(): Promise<void> {
    if (s.country === 'US') return goTo(1);
    if (regulationsFor.value !== s.country) await loadRegulations(s.country);
    s.address.country = s.country;
    goTo('intl-identity');
  }

  // ---- opening: brand info and drafts at once ----

  async function loadBrand(): Promise<void> {
    try {
      const a = await get('/proc/chan?a=getSmsBrandInfo');
      if (!a || a.ok === false) throw new Error(errOf(a) || 'no answer');
      if (str(a.os)) orgSlug.value = str(a.os);
      const org = a.org && typeof a.org === 'object' ? (a.org as Record<string, unknown>) : {};
      applyFormData(org, s.brand, newAddress());
      const b = s.brand;
      if (!s.address.street && !s.address.city) {
        s.address.street = str(org.street);
        s.address.city = str(org.city);
        s.address.region = str(org.state);
        s.address.postalCode = str(org.postalCode);
      }
      const name = [b.firstName, b.lastName].filter(Boolean).join(' ');
      if (name) b.contactName = name;
      if (!b.contactEmail) b.contactEmail = b.email;
      if (!b.contactPhone) b.contactPhone = b.phone;
      b.crbid = str(a.crbid) || b.crbid;
      b.hasBrand = a.hasBrand === true || !!str(a.crbid);
      s.signerName = name || b.legalName || 'Administrator';
    } catch (e) {
      env.log('Failed to load SMS brand profile', e);
    }
  }

  async function platformDraft(): Promise<Draft | null> {
    try {
      const a = await get('/proc/chan?a=getSmsDraft');
      return a?.hasDraft ? readDraft(a.draft) : null;
    } catch (e) {
      env.log('[SMS] draft search failed', e);
      return null;
    }
  }

  function localDraft(): Draft | null {
    try {
      const local = env.storage.getItem(draftKey(orgSlug.value));
      return local ? readDraft(local) : null;
    } catch {
      return null;
    }
  }

  /** Brand info and the platform's draft at once; then this organisation's local draft when the platform has none. */
  async function onOpen(): Promise<void> {
    active = true;
    void loadCountries();
    const [, fromPlatform] = await Promise.all([loadBrand(), platformDraft()]);
    draftOffer.value = fromPlatform ?? localDraft();
  }

  async function resume(): Promise<void> {
    const d = draftOffer.value;
    draftOffer.value = null;
    if (!d) return;
    suspendAutoSave = true;
    s.country = d.country || 'US';
    applyFormData(d.form_data, s.brand, s.address);
    s.uploadedDocs = d.uploaded_docs.map((x) => ({ ...x }));
    if (d.selected_inbox) s.inbox = d.selected_inbox;
    if (d.auto_reply) s.autoReply = d.auto_reply;
    if (s.country === 'US') {
      s.step = resumeStep('US', d.current_step);
      if (d.selected_did) s.selectedLocal = d.selected_did;
    } else {
      s.address.country = s.country;
      s.step = resumeStep(s.country, d.current_step);
      await loadRegulations(s.country);
      s.selectedIntl = d.selected_did;
      if (d.selected_did && !s.intlDids.some((n) => n.d === d.selected_did)) s.intlDids = [{ d: d.selected_did }, ...s.intlDids];
    }
    suspendAutoSave = false;
    env.notify('positive', 'Draft restored. You can continue right where you left off.');
  }

  async function discard(): Promise<void> {
    draftOffer.value = null;
    try {
      env.storage.removeItem(draftKey(orgSlug.value));
    } catch {
      // nothing stored
    }
    cancelAutoSave();
    try {
      await post('/proc/chan?a=deleteSmsDraft');
    } catch (e) {
      env.log('[SMS] draft delete failed', e);
    }
    s.step = 0;
    s.country = 'US';
  }

  // ---- auto-save ----

  let timer: ReturnType<typeof setTimeout> | null = null;
  let suspendAutoSave = false;
  // Changes while the dialog is closed (the reset on closing) save nothing.
  let active = false;
  function cancelAutoSave(): void {
    if (timer) clearTimeout(timer);
    timer = null;
  }
  function scheduleAutoSave(): void {
    if (suspendAutoSave || !active) return;
    cancelAutoSave();
    timer = setTimeout(() => {
      timer = null;
      void autoSave();
    }, AUTO_SAVE_MS);
  }
  async function autoSave(): Promise<void> {
    if (skipAutoSave(s.step, s.brand.legalName)) return;
    const draft = buildDraft({
      country: s.country,
      step: s.step,
      regulationsName: regulationsFor.value === s.country ? (regulations.value?.country_name ?? '') : '',
      brand: s.brand,
      address: s.address,
      uploadedDocs: s.uploadedDocs,
      strategy: s.strategy,
      selectedLocal: s.selectedLocal,
      selectedTollFree: s.selectedTollFree,
      existingNumber: s.existingNumber,
      selectedIntl: s.selectedIntl,
      inbox: s.inbox,
      autoReply: s.autoReply,
    });
    try {
      env.storage.setItem(draftKey(orgSlug.value), JSON.stringify(draft));
    } catch {
      // storage full or refused: the platform copy still goes
    }
    saveStatus.value = 'saving';
    try {
      const a = await post('/proc/chan?a=saveSmsDraft', draft);
      if (a?.ok === true) {
        saveStatus.value = 'saved';
        savedAt.value = new Date();
      } else {
        saveStatus.value = '';
        env.log('Draft auto-save sync delayed', errOf(a));
      }
    } catch (e) {
      saveStatus.value = '';
      env.log('Draft auto-save sync delayed', e);
    }
  }
  const stopWatch = watch(() => [s.brand, s.address, s.inbox, s.autoReply, s.step], scheduleAutoSave, { deep: true });

  // ---- steps ----

  function goTo(step: Step): void {
    s.step = step;
  }

  const firstInbox = () => {
    if (!s.inbox) s.inbox = inboxes.value[0]?.id ?? '';
  };

  async function saveBrand(): Promise<void> {
    if (!brandReady(s.brand)) {
      env.notify('negative', 'Please fill in all required brand fields.');
      return;
    }
    await once('brand', async () => {
      let a: PlatformAnswer | null;
      try {
        a = await post('/proc/chan?a=saveSmsBrand', { ...s.brand });
      } catch {
        env.notify('negative', 'Network error saving brand registration.');
        return;
      }
      if (!a || a.ok === false) {
        env.notify('negative', errOf(a) ? '' : 'Failed to save brand registration.', errOf(a));
        return;
      }
      s.brand.crbid = str(a.crbid) || s.brand.crbid;
      s.brand.hasBrand = true;
      goTo(2);
    });
  }

  async function toProvision(): Promise<void> {
    firstInbox();
    goTo(3);
    if (s.strategy === 'local' && !s.localDids.length) await searchLocal();
    else if (s.strategy === 'tollfree') await loadTollFree();
  }

  async function searchLocal(): Promise<void> {
    const area = s.areaCode.replace(/\D/g, '');
    if (area.length < 3) return;
    await once('search', async () => {
      try {
        const a = await get(`/proc/chan?a=getLocalDids&area=${area}`);
        if (!a || a.ok === false) throw new Error(errOf(a));
        s.localDids = numbersOf(a);
        s.selectedLocal = s.localDids[0]?.d ?? '';
        searched.value = true;
      } catch {
        s.localDids = [];
        s.selectedLocal = '';
        env.notify('negative', 'Failed to search local phone numbers.');
      }
    });
  }

  async function loadTollFree(): Promise<void> {
    try {
      const a = await get('/proc/chan?a=getAvailDid');
      s.tollFreeDids = numbersOf(a);
      s.selectedTollFree = s.tollFreeDids[0]?.d ?? '';
    } catch (e) {
      env.log('[SMS] toll-free numbers failed', e);
      s.tollFreeDids = [];
    }
  }

  async function checkPortability(): Promise<void> {
    const d = s.existingNumber.replace(/\D/g, '');
    if (s.existingNumber.length < 10) return;
    await once('portability', async () => {
      try {
        const a = await get(`/proc/chan?a=checkPortability&d=${encodeURIComponent(d)}`);
        if (!a || a.ok === false) throw new Error(errOf(a));
        s.portability = { canHost: a.canHost === true, carrier: str(a.carrier), type: str(a.type), isMobile: a.isMobile === true };
      } catch (e) {
        s.portability = null;
        env.notify('negative', 'Failed to check portability.');
        env.log('[SMS] portability check failed', e);
      }
    });
  }

  function succeeded(a: PlatformAnswer, fallbackDid: string): void {
    const did = str(a.did) || fallbackDid;
    s.result = { did, phone: formatNumber(did), id: str(a.id) };
    cancelAutoSave();
    goTo(4);
    emitAdded();
  }

  async function provision(kind: 'local' | 'tollfree'): Promise<void> {
    const d = kind === 'local' ? s.selectedLocal : s.selectedTollFree;
    if (!d) return;
    if (!s.inbox) {
      env.notify('negative', 'Team Inbox is required');
      return;
    }
    const texts =
      kind === 'local'
        ? ['provisionLocal10dlc', 'Failed to provision local number.', 'Network error provisioning local number.']
        : ['provisionTfn', 'Failed to provision toll-free number.', 'Network error provisioning toll-free number.'];
    await once(kind, async () => {
      cancelAutoSave();
      let a: PlatformAnswer | null;
      try {
        a = await post(`/proc/chan?a=${texts[0]}`, { d, g: s.inbox, n: s.channelName.trim() || defaultChannelName(d), fr: s.autoReply });
      } catch {
        env.notify('negative', texts[2]);
        return;
      }
      if (!a || a.ok === false) {
        env.notify('negative', errOf(a) ? '' : texts[1], errOf(a));
        return;
      }
      succeeded(a, d);
    });
  }

  async function submitHosted(): Promise<void> {
    if (!s.portability?.canHost || !s.inbox) return;
    await once('hosted', async () => {
      cancelAutoSave();
      const fd = new FormData();
      const did = s.existingNumber.replace(/\D/g, '');
      fd.append('did', did);
      fd.append('g', s.inbox);
      fd.append('n', s.channelName.trim() || defaultChannelName(did));
      fd.append('fr', s.autoReply);
      fd.append('adminName', s.signerName);
      fd.append('jobTitle', s.signerTitle);
      fd.append('signatureData', s.signatureData);
      if (s.billFile) fd.append('bill', s.billFile);
      let a: PlatformAnswer | null;
      try {
        a = await post('/proc/chan?a=submitHostedNumber', fd);
      } catch {
        env.notify('negative', 'Network error submitting hosted number order.');
        return;
      }
      if (!a || a.ok === false) {
        env.notify('negative', errOf(a) ? '' : 'Failed to submit hosted number order.', errOf(a));
        return;
      }
      succeeded(a, did);
    });
  }

  // ---- international road ----

  function identityNext(): void {
    if (!identityReady(s.brand)) return env.notify('negative', 'Please fill in all required identity fields.');
    goTo('intl-address');
  }
  function addressNext(): void {
    if (!addressReady(s.address)) return env.notify('negative', 'Please fill in all required address fields.');
    goTo('intl-docs');
  }

  async function uploadDoc(docType: string, file: File): Promise<void> {
    const lower = file.name.toLowerCase();
    if (!DOC_EXTENSIONS.some((e) => lower.endsWith(e))) {
      env.notify('negative', 'Accepted: PDF, PNG, JPG (Max 8MB)');
      return;
    }
    if (file.size > MAX_DOC_BYTES) {
      env.notify('negative', 'Accepted: PDF, PNG, JPG (Max 8MB)');
      return;
    }
    if (uploading.value) return;
    uploading.value = docType;
    try {
      const fd = new FormData();
      fd.append('file', file);
      fd.append('doc_type', docType);
      fd.append('iso', s.country);
      let a: PlatformAnswer | null;
      try {
        a = await post('/proc/chan?a=uploadRegulatoryDoc', fd);
      } catch {
        env.notify('negative', 'Network error uploading document.');
        return;
      }
      if (!a || a.ok === false || !str(a.doc_type)) {
        env.notify('negative', errOf(a) ? '' : 'Failed to upload document.', errOf(a));
        return;
      }
      const rec = { ...a } as Record<string, unknown>;
      delete rec.ok;
      s.uploadedDocs = [...s.uploadedDocs.filter((d) => d.doc_type !== rec.doc_type), rec];
      env.notify('positive', 'Document uploaded successfully.');
    } finally {
      uploading.value = '';
    }
  }
  function removeDoc(docType: string): void {
    s.uploadedDocs = s.uploadedDocs.filter((d) => d.doc_type !== docType);
  }

  async function docsNext(): Promise<void> {
    const missing = (regulations.value?.required_documents ?? []).some((r) => r.required && !s.uploadedDocs.some((d) => d.doc_type === r.doc_type));
    if (missing) return env.notify('negative', 'Please upload all required regulatory compliance documents.');
    firstInbox();
    goTo('intl-number');
    if (!s.intlDids.length) await loadIntlNumbers();
  }

  let intlSeq = 0;
  async function loadIntlNumbers(): Promise<void> {
    const seq = ++intlSeq;
    const type = s.numberType || regulations.value?.recommended_number_type || 'mobile';
    s.numberType = type;
    let list: NumberChoice[] = [];
    try {
      list = numbersOf(await get(`/proc/chan?a=getIntlDids&iso=${encodeURIComponent(s.country)}&type=${encodeURIComponent(type)}`));
    } catch (e) {
      env.log('[SMS] international numbers failed', e);
    }
    if (seq !== intlSeq) return;
    s.intlDids = list;
    s.selectedIntl = list[0]?.d ?? '';
  }
  function setNumberType(t: string): void {
    if (t === s.numberType) return;
    s.numberType = t;
    void loadIntlNumbers();
  }
  function numberNext(): void {
    if (!s.selectedIntl || !s.inbox) return env.notify('negative', 'Please select a phone number and Team Inbox.');
    goTo('intl-billing');
  }

  async function submitBundle(): Promise<void> {
    if (!s.consent) return env.notify('negative', 'Please check the box authorizing channel activation and recurring billing.');
    const country = countryOf(s.country);
    await once('bundle', async () => {
      cancelAutoSave();
      let a: PlatformAnswer | null;
      try {
        a = await post('/proc/chan?a=submitIntlRegulatoryBundle', {
          country: s.country,
          country_name: regulations.value?.country_name || country?.name || s.country,
          phone_number: s.selectedIntl,
          number_type: s.numberType,
          inbox_id: s.inbox,
          channel_name: s.channelName.trim() || defaultChannelName(s.selectedIntl),
          auto_reply: s.autoReply,
          brand: { ...s.brand },
          address: { ...s.address },
          uploaded_docs: s.uploadedDocs.map((d) => ({ ...d })),
        });
      } catch {
        env.notify('negative', 'Network error submitting regulatory verification.');
        return;
      }
      if (!a || a.ok === false) {
        env.notify('negative', errOf(a) ? '' : 'Failed to submit regulatory bundle.', errOf(a));
        return;
      }
      cancelAutoSave();
      s.confirmation = { ...a };
      try {
        env.storage.removeItem(draftKey(orgSlug.value));
      } catch {
        // nothing stored
      }
      goTo('intl-confirmation');
      emitAdded();
    });
  }

  // ---- back and close ----

  async function backToCountry(): Promise<boolean> {
    if (!s.uploadedDocs.length && !s.brand.legalName.trim()) return true;
    return env.confirm(
      'Change Service Country?',
      'Changing the country will reset country-specific regulatory documents and fields. Do you want to continue?',
    );
  }

  function closed(): void {
    active = false;
    cancelAutoSave();
    s.step = 0;
    s.country = 'US';
  }

  function dispose(): void {
    cancelAutoSave();
    stopWatch();
  }

  return {
    state: s,
    countries,
    regulations,
    regulationsFor,
    orgSlug,
    busy,
    uploading,
    saveStatus,
    savedAt,
    draftOffer,
    searched,
    outboundOnly,
    countryOf,
    onOpen,
    loadCountries,
    loadRegulations,
    selectCountry,
    continueFromCountry,
    resume,
    discard,
    autoSave,
    cancelAutoSave,
    goTo,
    saveBrand,
    toProvision,
    searchLocal,
    loadTollFree,
    checkPortability,
    provision,
    submitHosted,
    identityNext,
    addressNext,
    uploadDoc,
    removeDoc,
    docsNext,
    loadIntlNumbers,
    setNumberType,
    numberNext,
    submitBundle,
    backToCountry,
    closed,
    dispose,
  };
}
