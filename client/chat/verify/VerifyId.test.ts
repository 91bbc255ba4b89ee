// The identity panel against a faked platform: the newest lookup wins, the
// raw details are for super users only, and a failure names itself.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { reactive } from 'vue';
import { useGlobalStore } from '../../core/stores/global';
import { byTestId, mountComponent, settle, unmountAll } from '../../tests/unit/mountComponent';
import type { ConversationRow } from '../types';
import VerifyId from './VerifyId.vue';
import { verifyChatObject } from './verifyRules';

let pinia: Pinia;
beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
});
afterEach(() => {
  unmountAll();
  vi.unstubAllGlobals();
});

const chatOf = (row: ConversationRow) => verifyChatObject(row, [], () => 'ours');
const owner = (name: string) => ({ ok: true, deep: { is_valid: true, owners: [{ name }] } });

/** A fetch whose deep lookups answer only when the test releases them, per phone. */
function heldLookups() {
  const waiting = new Map<string, (answer: unknown) => void>();
  vi.stubGlobal('fetch', (input: RequestInfo | URL) => {
    const url = String(input);
    const phone = /&p=(\d+)/.exec(url)?.[1] ?? '';
    return new Promise<Response>((resolve) => waiting.set(phone, (a) => resolve(new Response(JSON.stringify(a), { status: 200 }))));
  });
  return (phone: string, answer: unknown) => waiting.get(phone)!(answer);
}

describe('verify-id', () => {
  it('ignores a lookup answer that arrives after the conversation changed', async () => {
    const answer = heldLookups();
    const props = reactive({ chat: chatOf({ id: 'a', c: 'tw', tc: '14155550001' }), inline: true });
    mountComponent(VerifyId, pinia, props);
    await settle();
    expect(byTestId('verify-lookup-notice')!.textContent).toContain('Performing deep lookup...');
    props.chat = chatOf({ id: 'b', c: 'tw', tc: '14155550002' });
    await settle();
    answer('14155550002', owner('Second Owner'));
    await settle();
    answer('14155550001', owner('First Owner'));
    await settle();
    expect(byTestId('verify-owner-name')!.textContent).toBe('Second Owner');
  });

  it.each([
    [{ SU: true }, true],
    [{ UROLE: 'agent' }, false],
  ])('shows the raw answer to super users only (%j)', async (gvars, shown) => {
    useGlobalStore(pinia).gvars = gvars as never;
    const answer = heldLookups();
    mountComponent(VerifyId, pinia, { chat: chatOf({ id: 'a', c: 'tw', tc: '14155550001' }), inline: true });
    await settle();
    answer('14155550001', owner('Ann Lee'));
    await settle();
    expect(!!byTestId('verify-raw')).toBe(shown);
  });

  it('says so when the lookup fails, and asks nothing for a web-chat visitor without a phone', async () => {
    const answer = heldLookups();
    mountComponent(VerifyId, pinia, { chat: chatOf({ id: 'a', c: 'tw', tc: '14155550001' }), inline: true });
    await settle();
    answer('14155550001', 'not json at all');
    await settle();
    expect(byTestId('verify-lookup-notice')!.textContent).toContain('Unable to load deep lookup data for this contact.');
    unmountAll();

    mountComponent(VerifyId, pinia, { chat: chatOf({ id: 'w1', c: 'w', tc: 'visitor-1', x: 'k1' }), inline: true });
    await settle();
    expect(byTestId('verify-lookup')).toBeNull();
    expect(byTestId('verify-visitor')!.textContent).toContain('Visitor IP address not available for this chat.');
  });
});
