// The e-mail copilot bar against answers the test releases one by one.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { reactive } from 'vue';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { mountComponent, notified, unmountAll } from '../../../tests/unit/mountComponent';
import { useThreadStore } from '../../thread/threadStore';
import type { ConversationRow, MessageRecord } from '../../types';
import EmailCopilot from './EmailCopilot.vue';

interface Pending {
  body: Record<string, unknown>;
  answer(a: unknown, status?: number): void;
}

let pinia: Pinia;
let pending: Pending[];

const settle = async () => {
  for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
};
const bar = () => document.querySelector('[data-testid="email-copilot"]');
const triageText = () => document.querySelector('[data-testid="email-triage"]')?.textContent?.replace(/\s+/g, ' ').trim() ?? null;
const click = (id: string) => (document.querySelector(`[data-testid="${id}"]`) as HTMLElement).click();
const take = (action: string) => {
  const i = pending.findIndex((p) => p.body.action === action);
  expect(i, `a pending ${action} request`).toBeGreaterThanOrEqual(0);
  return pending.splice(i, 1)[0];
};

beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
  window.location.hash = '#/chat';
  pending = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(
      (_url: string, init: RequestInit) =>
        new Promise<Response>((resolve) => {
          pending.push({
            body: JSON.parse(String(init.body)),
            answer: (a, status = 200) => resolve(new Response(JSON.stringify(a), { status, headers: { 'Content-Type': 'application/json' } })),
          });
        }),
    ),
  );
});
afterEach(() => {
  unmountAll();
  vi.unstubAllGlobals();
});

function withMessages(chatId: string, messages: MessageRecord[]): void {
  useThreadStore().threads.set(chatId, Object.fromEntries(messages.map((m) => [String(m.id), m])));
}

async function mountFor(row: ConversationRow) {
  const props = reactive({ row, onDraft: vi.fn() });
  mountComponent(EmailCopilot, pinia, props);
  await settle();
  return props;
}

const A: ConversationRow = { id: 'a', c: 'gm', n: 'Ana Ruiz', tc: 'ana@example.test' };
const B: ConversationRow = { id: 'b', c: 'email', n: 'Bo Lin', tc: 'bo@example.test' };

describe('EmailCopilot', () => {
  it("triages the customer's newest e-mail silently and marks a phishing risk", async () => {
    withMessages('a', [{ id: '1', b: 'Verify your password here', sub: 'Account', d: 1 }, { id: '2', b: 'On it', s: 'u1', d: 2 }]);
    await mountFor(A);
    const triage = take('email_triage');
    expect(triage.body).toMatchObject({ prompt: 'Verify your password here', subject: 'Account', chat_id: 'a' });
    expect(triageText()).toBeNull();
    triage.answer({ ok: true, result: { category: 'Security', urgency: 'High', is_phishing_risk: true } });
    await settle();
    expect(triageText()).toBe('Security (High) ⚠️ Phishing Risk Detected');
    expect(document.querySelector('.email-copilot__risk')).not.toBeNull();
  });

  it('shows no bar and asks nothing for a conversation that is not an e-mail', async () => {
    withMessages('s', [{ id: '1', b: 'hello', d: 1 }]);
    await mountFor({ id: 's', c: 'tw' });
    expect(bar()).toBeNull();
    expect(pending).toEqual([]);
  });

  it("never shows one conversation's triage on another, and keeps each for a return", async () => {
    withMessages('a', [{ id: '1', b: 'Refund my invoice', d: 1 }]);
    withMessages('b', [{ id: '9', b: 'Quote please', d: 1 }]);
    const props = await mountFor(A);
    const first = take('email_triage');
    props.row = B;
    await settle();
    const second = take('email_triage');
    first.answer({ ok: true, result: { category: 'Billing' } });
    await settle();
    expect(triageText()).toBeNull();
    second.answer({ ok: true, result: { category: 'Sales', urgency: 'Low' } });
    await settle();
    expect(triageText()).toBe('Sales (Low)');
    props.row = A;
    await settle();
    expect(triageText()).toBe('Billing (Normal)');
    expect(pending).toEqual([]);
  });

  it('summarises the last 10 messages into the dialog, with its fallback and failure notice', async () => {
    withMessages('a', Array.from({ length: 12 }, (_, i) => ({ id: String(i), b: `m${i}`, d: i })));
    await mountFor(A);
    take('email_triage').answer({ ok: true, result: {} });
    click('email-tldr');
    const tldr = take('email_tldr');
    expect(tldr.body.prompt).toBe('Summarize this email conversation into a 2-sentence executive TL;DR.');
    expect((tldr.body.chat_context as unknown[]).length).toBe(10);
    tldr.answer({ ok: true, result: { summary: 'Ana wants a refund.' } });
    await settle();
    expect(document.querySelector('[data-testid="email-tldr-text"]')?.textContent?.trim()).toBe('Ana wants a refund.');

    click('email-tldr');
    take('email_tldr').answer({ ok: true, result: {} });
    await settle();
    expect(document.querySelector('[data-testid="email-tldr-text"]')?.textContent?.trim()).toBe('No summary generated.');

    click('email-tldr');
    take('email_tldr').answer({ ok: false, error: 'down' }, 500);
    await settle();
    expect(notified.map((n) => n.message)).toContain('Failed to generate TL;DR');
  });

  it('drafts a reply into the composer, not into a conversation opened meanwhile', async () => {
    withMessages('a', [{ id: '1', b: 'Can you confirm my order?', d: 1 }]);
    withMessages('b', [{ id: '2', b: 'Hello', d: 1 }]);
    const props = await mountFor(A);
    take('email_triage').answer({ ok: true, result: {} });
    click('email-draft-reply');
    const draft = take('email_generate_reply');
    expect(draft.body).toMatchObject({
      prompt: "Draft a formal, professional email reply addressing the customer's questions.",
      contact_context: { name: 'Ana Ruiz', email: 'ana@example.test', channel: 'email' },
      custom_payload: { tone: 'professional' },
    });
    draft.answer({ ok: true, result: { reply: 'Dear Ana, your order is confirmed.' } });
    await settle();
    expect(props.onDraft).toHaveBeenCalledWith('Dear Ana, your order is confirmed.');
    expect(notified.map((n) => n.message)).toContain('Email reply drafted into composer!');

    click('email-draft-reply');
    const late = take('email_generate_reply');
    props.row = B;
    await settle();
    late.answer({ ok: true, result: { reply: 'Dear Ana, again.' } });
    await settle();
    expect(props.onDraft).toHaveBeenCalledTimes(1);

    click('email-draft-reply');
    take('email_generate_reply').answer({ ok: true, result: {} });
    await settle();
    expect(notified.map((n) => n.message)).toContain('Failed to draft email reply');
  });
});
