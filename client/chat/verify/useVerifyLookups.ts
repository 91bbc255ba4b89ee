// The panel's two lookups, each keeping only its newest answer: the deep
// lookup of the phone line and the visitor's IP intelligence.

import { ref, watch, type Ref } from 'vue';
import { readAnswer } from '../../core/api';
import { resolveIp, type IpInfo } from './ipLookup';
import { deepRecord, hasDeepData, lookupPlan, readDeep, type DeepView, type LookupState, type VerifyChat } from './verifyRules';

export function useDeepLookup(chat: Ref<VerifyChat>) {
  const state = ref<LookupState>('idle');
  const deep = ref<DeepView | null>(null);
  const message = ref('');
  let seq = 0;

  async function run(): Promise<void> {
    const mine = ++seq;
    const plan = lookupPlan(chat.value);
    deep.value = null;
    message.value = plan.kind === 'message' ? plan.text : '';
    if (plan.kind !== 'run') {
      state.value = 'idle';
      return;
    }
    state.value = 'loading';
    let answer: unknown = null;
    let failed = false;
    try {
      const res = await fetch(plan.path, { headers: { Accept: 'application/json' } });
      answer = res.ok ? await readAnswer(res) : null;
      failed = !res.ok || answer === null;
    } catch {
      failed = true;
    }
    // An answer for a conversation or phone the panel no longer shows is dropped.
    if (mine !== seq) return;
    const rec = failed ? null : deepRecord(answer);
    if (failed || (answer && (answer as { ok?: unknown }).ok === false)) {
      state.value = 'failed';
      return;
    }
    const view = rec ? readDeep(rec) : null;
    deep.value = view && hasDeepData(view) ? view : null;
    state.value = 'done';
  }

  watch(
    () => {
      const c = chat.value;
      return [c.chatId, c.cid, c.phone, c.tc, c.ip, c.url, c.lang, c.browser, c.os].join('\u0000');
    },
    () => void run(),
    { immediate: true },
  );

  return { state, deep, message, run };
}

export function useIpIntel(ip: Ref<string>) {
  const state = ref<'idle' | 'loading' | 'failed' | 'done'>('idle');
  const info = ref<IpInfo | null>(null);
  let seq = 0;

  async function run(): Promise<void> {
    const mine = ++seq;
    info.value = null;
    if (!ip.value) {
      state.value = 'idle';
      return;
    }
    state.value = 'loading';
    const outcome = await resolveIp(ip.value, 'panel');
    if (mine !== seq) return;
    if (outcome.kind === 'found') {
      info.value = outcome.info;
      state.value = 'done';
    } else state.value = 'failed';
  }

  watch(ip, () => void run(), { immediate: true });
  return { state, info, run };
}
