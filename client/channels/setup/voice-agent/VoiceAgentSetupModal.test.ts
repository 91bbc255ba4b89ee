// The voice agent studio, mounted against a fake platform: what a save and a
// number link send, and what the user is told when the platform refuses.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h, ref } from 'vue';
import { createPinia, type Pinia } from 'pinia';
import { byTestId, clickText, mountComponent, notices, settle, typeInto, unmountAll } from '../../../tests/unit/mountComponent';
import ChannelSetupHost from '../ChannelSetupHost.vue';
import type { SetupRequest } from '../requests';

let pinia: Pinia;
type Handler = (body: Record<string, unknown> | null) => unknown;
let routes: Record<string, Handler>;
const sent: { action: string; body: Record<string, unknown> | null }[] = [];

beforeEach(() => {
  pinia = createPinia();
  sent.length = 0;
  routes = {
    vatemplates: () => ({ ok: true, templates: [{ id: 'sales', name: 'Sales Associate', instructions: 'Sell kindly.', welcome_msg: 'Hello!', voice: 'Ara', tools: ['end_call'] }] }),
    vacalls: () => ({ ok: true, calls: [{ call_id: 'c-1', caller: '<img src=x onerror=alert(1)>', destination: '+1 415 555 0100', time: 1_700_000_000, duration: 65, recording_url: '/r.wav' }] }),
  };
  vi.stubGlobal('fetch', async (url: string, init?: RequestInit) => {
    const action = new URL(url, 'http://x').searchParams.get('a') ?? '';
    const body = init?.body ? (JSON.parse(String(init.body)) as Record<string, unknown>) : null;
    sent.push({ action, body });
    const h = routes[action];
    return new Response(JSON.stringify(h ? h(body) : { ok: false, err: 'unknown' }));
  });
});
afterEach(() => {
  unmountAll();
  vi.unstubAllGlobals();
});

const INBOXES = [{ id: 'i-main', n: 'Main', chanCnt: 1 }];
const SMS = { id: 'sms1', c: 'tw', n: 'Main SMS line', oc: '14155550100' };
const AGENT = { id: 'va1', c: 'va', n: 'Front <b>desk</b>', g: 'i-main', voice_agent_id: 'ag1', voice_tools: ['end_call'] };

function mountStudio(request: SetupRequest) {
  const saved: unknown[] = [];
  const req = ref<SetupRequest | null>(request);
  const Host = defineComponent({
    setup: () => () =>
      h(ChannelSetupHost, {
        request: req.value,
        inboxes: INBOXES,
        controlledSmsChannels: [SMS],
        'onUpdate:request': (v: SetupRequest | null) => (req.value = v),
        'onChannel-saved': () => saved.push(true),
      }),
  });
  mountComponent(Host, pinia);
  return saved;
}

const saves = () => sent.filter((s) => s.action === 'vasave');

describe('voice agent studio', () => {
  it('a refused save says so and emits nothing; an accepted one shows "Last saved"', async () => {
    routes.vasave = () => ({ ok: false, err: 'Quota reached' });
    const saved = mountStudio({ dialog: 'voice', channel: AGENT });
    await settle();
    // The agent's name is shown as text, never as markup.
    expect((byTestId('va-name') as HTMLInputElement).value).toBe('Front <b>desk</b>');
    byTestId('va-save')!.click();
    await settle();
    expect(notices()).toContain('Quota reached');
    expect(byTestId('va-last-saved')).toBeNull();
    expect(saved).toEqual([]);
    routes.vasave = (b) => ({ ok: true, id: 'va1', agent_id: 'ag1', channel: { id: 'va1', n: b?.name } });
    byTestId('va-save')!.click();
    await settle();
    expect(notices()).toContain('Voice Agent published successfully!');
    expect(byTestId('va-last-saved')?.textContent).toMatch(/^Last saved \S/);
    expect(saved).toEqual([true]);
    expect(saves()[1].body).toMatchObject({ id: 'va1', name: 'Front <b>desk</b>', inbox_id: 'i-main', tools: ['end_call'], agent_id: 'ag1' });
  });

  it('a refused link leaves the number unlinked and never says "Connected"', async () => {
    routes.vasave = () => ({ ok: false, err: 'Number busy' });
    const saved = mountStudio({ dialog: 'voice', channel: AGENT, tab: 'deployment' });
    await settle();
    expect(byTestId('va-no-number')?.textContent).toBe('No phone number linked yet');
    // Choose the organisation number in the select's menu.
    byTestId('va-link-number')!.click();
    await settle();
    clickText('+1 (415) 555-0100 · Main SMS line');
    await settle();
    byTestId('va-link-org')!.click();
    await settle();
    expect(saves()[0].body).toMatchObject({ phone: '14155550100', phone_provider: 'tw' });
    expect(notices()).toContain('Number busy');
    expect(notices().some((n) => String(n).startsWith('Connected'))).toBe(false);
    expect(byTestId('va-linked-row')).toBeNull();
    expect(saved).toEqual([]);

    routes.vasave = () => ({ ok: true, id: 'va1', agent_id: 'ag1', channel: { id: 'va1' } });
    byTestId('va-link-org')!.click();
    await settle();
    expect(notices()).toContain('Connected +1 (415) 555-0100 to Front <b>desk</b>!');
    expect(byTestId('va-linked-row')?.textContent).toContain('Routing Active');
    expect(saved).toEqual([true]);
  });

  it('a new agent starts from the sales template with the four default tools and the copilot open', async () => {
    mountStudio({ dialog: 'voice' });
    await settle();
    expect(byTestId('va-copilot')?.textContent).toContain('Build a Voice Agent');
    clickText('Skip');
    await settle();
    expect((byTestId('va-instructions') as HTMLTextAreaElement).value).toBe('Sell kindly.');
    expect([...byTestId('va-tools')!.querySelectorAll('.q-item')].map((e) => e.querySelector('.q-item__label')?.textContent)).toEqual(['end_call', 'take_message', 'book_demo', 'log_lead']);
    // Without an agent id there is no call list to ask for.
    expect(sent.some((s) => s.action === 'vacalls')).toBe(false);
  });

  it('opens the call history on the requested call and shows a caller as text', async () => {
    mountStudio({ dialog: 'voice', channel: AGENT, callId: 'c-1' });
    await settle();
    expect(byTestId('va-calls')).not.toBeNull();
    expect(byTestId('va-call-detail')?.textContent).toContain('<img src=x onerror=alert(1)>');
    expect(document.body.querySelector('img[src="x"]')).toBeNull();
    expect(sent.some((s) => s.action === 'vacalldetail')).toBe(false);
  });

  it('a carrier account link sends its credentials once and shows the token only masked, never on the console', async () => {
    const lines: string[] = [];
    for (const m of ['log', 'warn', 'error', 'info', 'debug'] as const) vi.spyOn(console, m).mockImplementation((...a: unknown[]) => void lines.push(a.map(String).join(' ')));
    routes.vasave = () => ({ ok: true, id: 'va1', agent_id: 'ag1', channel: { id: 'va1' } });
    mountStudio({ dialog: 'voice', channel: AGENT, tab: 'deployment' });
    await settle();
    byTestId('va-link-tab-custom')!.click();
    await settle();
    clickText('Carrier Account');
    await settle();
    typeInto('va-link-sid', 'AC42');
    typeInto('va-link-token', 'tok-very-secret-7788');
    typeInto('va-link-custom-phone', '(650) 555-0123');
    await settle();
    byTestId('va-link-custom')!.click();
    await settle();
    expect(saves()[0].body).toMatchObject({ phone: '6505550123', phone_provider: 'custom', carrier_account: { account_sid: 'AC42', auth_token: 'tok-very-secret-7788', allow_sms: false } });
    expect(byTestId('va-carrier')?.textContent?.trim()).toBe('AC42 · ••••7788');
    expect(byTestId('va-deployment')?.textContent).not.toContain('tok-very-secret');
    expect(notices()).toContain('Connected +1 (650) 555-0123 to Front <b>desk</b>!');
    expect(lines.join('\n')).not.toContain('tok-very-secret');
    vi.restoreAllMocks();
  });
});
