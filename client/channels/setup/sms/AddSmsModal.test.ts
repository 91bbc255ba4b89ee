// The wizard mounted with a fake platform: a resumed draft for a country
// outside the built-in list whose regulations say outbound-only and name no
// card, and the back button and step header of the international road.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia } from 'pinia';
import { byTestId, mountComponent, settle, unmountAll } from '../../../tests/unit/mountComponent';
import AddSmsModal from '../AddSmsModal.vue';
import { resetWizardState } from './useSmsWizard';

let answers: Record<string, unknown>;
beforeEach(() => {
  resetWizardState();
  localStorage.clear();
  answers = {
    getSmsCountries: { ok: true, countries: [] },
    getSmsBrandInfo: { ok: true, os: 'acme', org: { legalName: 'Acme <b>Ltd</b>' } },
    getSmsDraft: { ok: true, hasDraft: true, draft: { country: 'ZZ', country_name: 'Zedland', current_step: 'intl-billing', selected_did: '99912345', updated_at: 1_700_000_000 } },
    getCountryRegulations: { ok: true, iso: 'ZZ', country_name: 'Zedland', outbound_only: true, pricing: { initial_activation: { customer_price: 3.5 } } },
  };
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: RequestInfo | URL) => {
      const a = new URL(String(input), 'http://x').searchParams.get('a')!;
      return new Response(JSON.stringify(answers[a] ?? { ok: true }));
    }),
  );
});
afterEach(() => {
  unmountAll();
  vi.unstubAllGlobals();
});

const text = (id: string) => byTestId(id)?.textContent?.replace(/\s+/g, ' ').trim() ?? '';

describe('AddSmsModal', () => {
  it('resumes an outbound-only country outside the list on its billing step, with no example card offered', async () => {
    mountComponent(AddSmsModal, createPinia(), { modelValue: true, inboxes: [{ id: 'i-main', n: 'Main', chanCnt: 0 }] });
    await settle(10);
    expect(text('sms-draft-offer')).toContain('You have an unfinished application for Zedland saved on');
    byTestId('sms-draft-resume')!.click();
    await settle(10);
    expect(text('intl-rate-inbound')).toBe('Not Supported (Outbound Only)');
    expect(text('intl-fee-activation')).toBe('$3.50');
    expect(text('intl-fee-monthly')).toBe('$2.30');
    expect(text('intl-rate-outbound')).toBe('$0.0460');
    expect(text('intl-card')).toContain('No payment method is on file.');
    expect(text('intl-card')).not.toMatch(/\d{4}/);
    expect(document.body.textContent).toContain('I authorize Quillmere to charge $3.50 today for initial number activation, and $2.30/month');
    const reached = [...byTestId('sms-step-header')!.querySelectorAll('[data-reached="true"]')].map((e) => e.textContent!.trim());
    expect(reached).toEqual(['1. Identity', '2. Address', '3. Documents', '4. Number', '5. Pricing & Billing']);
    byTestId('sms-back')!.click();
    await settle();
    expect(document.body.textContent).toContain('Select International Number & Team Inbox');
    expect(text('intl-outbound-notice')).toContain('Outbound Messaging Destination');
  });

  it('offers the local draft when the platform has none, and nothing when it does not parse', { timeout: 30_000 }, async () => {
    answers.getSmsDraft = { ok: true, hasDraft: false };
    localStorage.setItem('quillmere_sms_draft_acme', '{broken');
    mountComponent(AddSmsModal, createPinia(), { modelValue: true, inboxes: [] });
    await settle(10);
    expect(byTestId('sms-draft-offer')).toBeNull();
    // The country step with the built-in list, US first and chosen.
    expect(text('sms-country-summary')).toContain('North American 10DLC & Hosted LOA Workflow');
    expect(byTestId('sms-country-US')!.getAttribute('aria-selected')).toBe('true');
    expect(document.body.querySelectorAll('[data-testid^="sms-country-"][role="option"]')).toHaveLength(17);
    unmountAll();
    localStorage.setItem('quillmere_sms_draft_acme', JSON.stringify({ country: 'US', current_step: 'two', form_data: { legalName: 'Local Co' } }));
    mountComponent(AddSmsModal, createPinia(), { modelValue: true, inboxes: [] });
    await settle(10);
    expect(text('sms-draft-offer')).toContain('United States');
    byTestId('sms-draft-resume')!.click();
    await settle(10);
    // A text step resumes the US road on the brand step.
    expect(document.body.textContent).toContain('Brand & Organization Information');
  });
});
