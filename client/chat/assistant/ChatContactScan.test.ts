// The contact scan on the chat page: the banner for what the customer said,
// the review it opens, what applying changes, and the assistant extraction.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { defineComponent, h, nextTick } from 'vue';
import { fakeFetch, settle } from '../../core/stores/fake-fetch';
import { mountComponent, notified, unmountAll } from '../../tests/unit/mountComponent';
import type { ConversationRow, MessageRecord } from '../types';
import { useThreadStore } from '../thread/threadStore';
import { askExtractContact } from './contactScanBus';

// The review dialog stands in as a button that applies what it was given, so
// the page's handling of `applied` is tested apart from the dialog itself.
const reviewed: Record<string, unknown>[] = [];
vi.mock('./contactReview', () => ({
  ContactReviewDialog: defineComponent({
    props: { modelValue: Boolean, discoveredData: Object, currentContact: Object, contactId: String, chatId: String },
    emits: ['update:modelValue', 'applied'],
    setup(props, { emit }) {
      reviewed.push({ data: props.discoveredData, contact: props.currentContact, contactId: props.contactId, chatId: props.chatId });
      return () =>
        h('button', {
          'data-testid': 'apply-review',
          onClick: () => {
            emit('applied', { f: 'Maria', first_name: 'Maria', l: 'Lopez', last_name: 'Lopez', e: 'maria@bsd.test', email: 'maria@bsd.test' });
            emit('update:modelValue', false);
          },
        });
    },
  }),
}));
const { default: ChatContactScan } = await import('./ChatContactScan.vue');

let pinia: Pinia;
const $ = (id: string) => document.querySelector<HTMLElement>(`[data-testid="${id}"]`);
const tick = async () => {
  await settle();
  await nextTick();
};

beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
  window.location.hash = '#/chat';
  reviewed.length = 0;
});
afterEach(() => {
  unmountAll();
  vi.unstubAllGlobals();
});

let chatSeq = 0;
async function mountScan(messages: MessageRecord[], over: Partial<ConversationRow> = {}) {
  const id = `c${++chatSeq}`;
  const row: ConversationRow = { id, c: 'tw', n: '+1 415-555-0199', tc: '14155550199', x: `t-${id}`, ...over };
  useThreadStore(pinia).threads.set(id, Object.fromEntries(messages.map((m) => [String(m.id), m])));
  const onRowChanged = vi.fn();
  mountComponent(ChatContactScan, pinia, { row, onRowChanged });
  await tick();
  return { row, onRowChanged, id };
}

const DETAILS = { id: 'm2', b: "Hi, this is Maria Lopez from Bright Smile Dental, I'd like a cleaning", d: 2, s: '' };

describe('the contact details banner', () => {
  it('names what was found with its match, and applying reviewed details updates the row and hides it', async () => {
    fakeFetch({});
    const { row, onRowChanged, id } = await mountScan([{ id: 'm1', b: 'Hello', d: 1, s: 'u1' }, DETAILS]);
    expect($('contact-details-banner')?.textContent).toContain('New Contact Details Detected');
    expect($('contact-details-match')?.textContent?.trim()).toBe('92% match');
    expect($('contact-details-summary')?.textContent?.trim()).toBe('Maria Lopez • Bright Smile Dental');

    $('contact-details-review')!.click();
    await tick();
    expect(reviewed.at(-1)).toMatchObject({ data: { first_name: 'Maria', last_name: 'Lopez', company: 'Bright Smile Dental', confidence: 0.92 }, chatId: id, contactId: '' });
    $('apply-review')!.click();
    await tick();
    expect(row).toMatchObject({ n: 'Maria Lopez', e: 'maria@bsd.test' });
    expect(onRowChanged).toHaveBeenCalledTimes(1);
    expect($('contact-details-banner')).toBeNull();
    expect(notified.map((n) => n.message)).toContain('Contact records successfully updated!');
  });

  it('shows nothing when the customer said nothing new, and stays dismissed for that conversation', async () => {
    fakeFetch({});
    await mountScan([{ id: 'm1', b: 'Is 415-555-0199 the right number to text?', d: 1, s: '' }]);
    expect($('contact-details-banner')).toBeNull();
    unmountAll();

    const { row } = await mountScan([DETAILS]);
    $('contact-details-dismiss')!.click();
    await tick();
    expect($('contact-details-banner')).toBeNull();
    unmountAll();
    mountComponent(ChatContactScan, pinia, { row });
    await tick();
    expect($('contact-details-banner')).toBeNull();
  });

  it('compares with the contact record when the conversation has one', async () => {
    const platform = fakeFetch({ '/proc2/contacts?a=r': { _id: 'a'.repeat(24), f: 'Maria', l: 'Lopez', o: 'Bright Smile Dental' } });
    await mountScan([DETAILS], { x: 'a'.repeat(24), n: 'Maria Lopez' });
    expect(platform.calls.map((c) => c.url)).toEqual([`/proc2/contacts?a=r&i=${'a'.repeat(24)}`]);
    expect($('contact-details-banner')).toBeNull();
  });
});

describe('"Extract Contact Details"', () => {
  it.each<[string, unknown, string | null, boolean]>([
    ['fields found', { ok: true, result: { email: 'maria@bsd.test', phone: '4155550101', confidence: 0.9 } }, 'Contact details extracted!', true],
    ['an answer without fields still opens the review', { ok: true, result: { confidence: 0 } }, null, true],
    ['no answer', { ok: true, result: null }, 'No contact details found in conversation.', false],
    ['a failure', { ok: false, error: 'down' }, 'Failed to extract contact details', false],
  ])('%s', async (_, answer, notice, opens) => {
    const platform = fakeFetch({ '/proc2/ai': answer });
    const messages = Array.from({ length: 20 }, (_, k) => ({ id: `m${k}`, b: `message ${k}`, d: k + 1, s: k % 2 ? 'u1' : '' }));
    const { id } = await mountScan(messages);
    askExtractContact(id);
    await tick();
    await tick();
    const body = JSON.parse(String(platform.calls.at(-1)!.init.body));
    expect(body.action).toBe('crm_extract_fields');
    expect(body.chat_context).toHaveLength(15);
    expect(body.chat_context.slice(0, 2)).toMatchObject([{ sender: 'Agent', body: 'message 5' }, { sender: 'Customer', body: 'message 6' }]);
    const messagesShown = notified.map((n) => n.message);
    expect(messagesShown).toContain('Scanning chat for contact details...');
    if (notice) expect(messagesShown).toContain(notice);
    expect(reviewed.length > 0).toBe(opens);
  });

  it('another conversation\'s request is not this one\'s', async () => {
    const platform = fakeFetch({ '/proc2/ai': { ok: true, result: {} } });
    await mountScan([DETAILS]);
    askExtractContact('some-other-conversation');
    await tick();
    expect(platform.calls).toEqual([]);
  });
});
