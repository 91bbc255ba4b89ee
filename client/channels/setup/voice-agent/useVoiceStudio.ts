// The voice agent studio's state and platform calls: opening on a channel or
// a new agent, templates, the copilot, improving instructions, saving,
// linking and unlinking numbers, and the call log.

import { reactive, ref, shallowRef } from 'vue';
import { readAnswer, type PlatformAnswer } from '../../../core/api/answer';
import type { ChannelRow } from '../../channelRecords';
import {
  addGuardrail,
  applyCopilot,
  applyTemplate,
  configFromChannel,
  formatAgentNumber,
  maskSecret,
  newAgentConfig,
  providerForKind,
  readCall,
  readCalls,
  readCopilot,
  readTemplates,
  saveBody,
  type AgentConfig,
  type CallRow,
  type CarrierAccount,
  type SipTrunk,
  type Template,
} from './voiceAgent';

export type Notice = 'positive' | 'negative' | 'warning' | 'info';

export interface StudioEnv {
  fetch: typeof fetch;
  /** `text` is translated, then each "{key}" in it replaced by its value (names, numbers, platform text). */
  notify: (type: Notice, text: string, vars?: Record<string, string>) => void;
  confirm: (question: string) => boolean;
  now: () => Date;
  log: (line: string) => void;
}

export interface CopilotLine {
  role: 'user' | 'assistant';
  content: string;
}

const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
const JSON_POST = { method: 'POST', headers: { 'Content-Type': 'application/json', Accept: 'application/json' } };

export const COPILOT_GREETING =
  "Hey! I'm here to help you set up a voice agent in just a couple of minutes. What's the use case you're building for? Describe it in your own words, or tap a template below.";

export function useVoiceStudio(env: StudioEnv) {
  const config = reactive<AgentConfig>(newAgentConfig(''));
  const templates = shallowRef<Template[]>([]);
  const calls = ref<CallRow[]>([]);
  const callsLoading = ref(false);
  const shownCall = ref<CallRow | null>(null);
  const saving = ref(false);
  const lastSaved = ref('');
  const copilotOpen = ref(false);
  const copilotBusy = ref(false);
  const copilotReady = ref(false);
  const copilot = ref<CopilotLine[]>([]);
  const improving = ref(false);
  /** The carrier account of the linked number as it may be shown: SID and the token's last four characters. */
  const carrierShown = ref('');

  async function getAnswer(url: string, init?: RequestInit): Promise<PlatformAnswer | null> {
    return readAnswer(await env.fetch(url, init ?? { headers: { Accept: 'application/json' } }));
  }

  async function loadTemplates(): Promise<void> {
    try {
      const a = await getAnswer('/proc/chan?a=vatemplates');
      if (a?.ok !== true) throw new Error(text(a?.err) || 'no templates');
      templates.value = readTemplates(a.templates);
    } catch (e) {
      env.log(`Could not load templates: ${e instanceof Error ? e.message : String(e)}`);
    }
  }

  async function applyRoleTemplate(role: string): Promise<void> {
    if (!templates.value.length) await loadTemplates();
    Object.assign(config, applyTemplate({ ...config }, role, templates.value));
  }

  let callSeq = 0;
  async function loadCalls(): Promise<void> {
    const mine = ++callSeq;
    callsLoading.value = true;
    let list: CallRow[] = [];
    if (config.agent_id) {
      try {
        const a = await getAnswer(`/proc/chan?a=vacalls&agent_id=${encodeURIComponent(config.agent_id)}`);
        list = a?.ok === true ? readCalls(a.calls) : [];
      } catch {
        list = [];
      }
    }
    if (mine !== callSeq) return;
    calls.value = list;
    callsLoading.value = false;
  }

  async function showCall(id: string): Promise<void> {
    const known = calls.value.find((c) => c.call_id === id);
    if (known) {
      shownCall.value = known;
      return;
    }
    try {
      const a = await getAnswer(`/proc/chan?a=vacalldetail&call_id=${encodeURIComponent(id)}`);
      const call = a?.ok === true ? readCall({ call_id: id, ...(a.call as object) }) : null;
      if (call) shownCall.value = call;
      else env.notify('warning', 'Call not found: {id}', { id });
    } catch {
      env.notify('negative', 'Could not load the call.');
    }
  }

  /** Opens on a channel (or a new agent from the sales template) and loads its calls. */
  async function open(channel: ChannelRow | null | undefined, firstInbox: string, initialCallId = ''): Promise<void> {
    shownCall.value = null;
    lastSaved.value = '';
    carrierShown.value = '';
    copilot.value = [{ role: 'assistant', content: COPILOT_GREETING }];
    copilotReady.value = false;
    if (channel) {
      Object.assign(config, configFromChannel(channel, firstInbox));
      copilotOpen.value = false;
    } else {
      Object.assign(config, newAgentConfig(firstInbox));
      copilotOpen.value = !initialCallId;
      await applyRoleTemplate('sales');
      // The template's tools do not replace the new agent's four defaults.
      config.tools = newAgentConfig(firstInbox).tools;
    }
    await loadCalls();
    if (initialCallId) await showCall(initialCallId);
  }

  async function askCopilot(prompt: string): Promise<void> {
    const said = prompt.trim();
    if (!said || copilotBusy.value) return;
    const history = copilot.value.map((l) => ({ ...l }));
    copilot.value = [...copilot.value, { role: 'user', content: said }];
    copilotBusy.value = true;
    try {
      const a = await getAnswer('/proc/chan?a=vagenerate', { ...JSON_POST, body: JSON.stringify({ role: config.role, prompt: said, history }) });
      if (a?.ok !== true) throw new Error(text(a?.err));
      const data = readCopilot(a.data);
      copilot.value = [...copilot.value, { role: 'assistant', content: data.chat_reply || 'I have updated your Voice Agent configuration!' }];
      if (data.instructions) {
        Object.assign(config, applyCopilot({ ...config }, data));
        copilotReady.value = true;
        env.notify('positive', 'Voice Agent prompt generated!');
      }
    } catch (e) {
      const err = e instanceof Error ? e.message : '';
      if (err) env.notify('negative', '{err}', { err });
      else env.notify('negative', 'Failed to connect to AI copilot.');
    } finally {
      copilotBusy.value = false;
    }
  }

  const chooseTemplateCard = (role: string, name: string) => {
    config.role = role;
    return askCopilot(`I want to build a ${name} agent.`);
  };

  async function improve(): Promise<void> {
    if (improving.value) return;
    improving.value = true;
    try {
      const a = await getAnswer('/proc/chan?a=vaimprove', { ...JSON_POST, body: JSON.stringify({ instructions: config.instructions, role: config.role }) });
      const better = text(a?.instructions);
      if (a?.ok === true && better) {
        config.instructions = better;
        env.notify('positive', 'Instructions refined by AI Agent!');
      } else if (text(a?.err)) env.notify('warning', '{err}', { err: text(a?.err) });
      else env.notify('warning', 'Could not improve instructions.');
    } catch {
      env.notify('negative', 'Failed to connect to AI copilot.');
    } finally {
      improving.value = false;
    }
  }

  const guardrail = () => (config.instructions = addGuardrail(config.instructions));

  /** Saves the whole configuration; the saved channel when the platform took it, else null. */
  async function save(extra: { sip_trunk?: SipTrunk; carrier_account?: CarrierAccount } = {}, quiet = false): Promise<Record<string, unknown> | null> {
    if (saving.value) return null;
    saving.value = true;
    try {
      const a = await getAnswer('/proc/chan?a=vasave', { ...JSON_POST, body: JSON.stringify(saveBody(config, extra)) });
      if (a?.ok !== true) {
        if (text(a?.err)) env.notify('negative', '{err}', { err: text(a?.err) });
        else env.notify('negative', 'Failed to save Voice Agent.');
        return null;
      }
      if (text(a.id)) config.id = text(a.id);
      if (text(a.agent_id)) config.agent_id = text(a.agent_id);
      const channel = a.channel && typeof a.channel === 'object' ? (a.channel as Record<string, unknown>) : { id: config.id };
      if (text(channel.voice_sip_uri)) config.sip_uri = text(channel.voice_sip_uri);
      lastSaved.value = env.now().toLocaleTimeString();
      if (!quiet) env.notify('positive', 'Voice Agent published successfully!');
      return channel;
    } catch {
      env.notify('negative', 'Network error saving agent.');
      return null;
    } finally {
      saving.value = false;
    }
  }

  /** Links a number and saves; the link stands only when the save was accepted. */
  async function link(phone: string, provider: string, extra: { sip_trunk?: SipTrunk; carrier_account?: CarrierAccount } = {}) {
    const before = { phone: config.phone, phone_provider: config.phone_provider };
    config.phone = phone;
    config.phone_provider = provider;
    const saved = await save(extra, true);
    if (!saved) {
      Object.assign(config, before);
      return null;
    }
    carrierShown.value = extra.carrier_account ? `${extra.carrier_account.account_sid} · ${maskSecret(extra.carrier_account.auth_token)}` : '';
    env.notify('positive', 'Connected {number} to {name}!', { number: formatAgentNumber(phone), name: config.name });
    return saved;
  }

  const linkOrgNumber = (ch: ChannelRow) => link(text(ch.oc), providerForKind(ch.c));

  async function unlink() {
    if (!env.confirm('Unlink this phone number from Voice Agent?')) return null;
    const before = { phone: config.phone, phone_provider: config.phone_provider };
    config.phone = '';
    config.phone_provider = '';
    const saved = await save({}, true);
    if (!saved) Object.assign(config, before);
    else carrierShown.value = '';
    return saved;
  }

  return {
    config, carrierShown, templates, calls, callsLoading, shownCall, saving, lastSaved, copilot, copilotOpen, copilotBusy, copilotReady, improving,
    open, loadTemplates, applyRoleTemplate, loadCalls, showCall, askCopilot, chooseTemplateCard, improve, guardrail, save, link, linkOrgNumber, unlink,
  };
}
