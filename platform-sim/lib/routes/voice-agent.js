'use strict';
// Voice agents: the role templates, the set-up copilot and the instruction
// improver (deterministic answers built from their input), saving an agent
// as a `va` channel with its numbers, and the call log.

const { httpError, requireUser } = require('../router');
const { isAdmin } = require('../access');
const { newId, nowSec } = require('../state');
const { VOICE_AGENT_CALLS } = require('./thread');

const MEDIA = '/clientfiles/media/voice-note.wav';
// The agent that took the demo organisation's earlier calls.
const DEMO_AGENT_ID = 'agent_demo_frontdesk';

const TEMPLATES = [
  { id: 'support', name: 'Customer Support', voice: 'Maya', tools: ['end_call', 'take_message', 'lookup_account', 'transfer_call'], focus: 'resolve customer issues patiently, look up their account and hand over to a person when needed' },
  { id: 'sales', name: 'Sales Associate', voice: 'Ara', tools: ['end_call', 'take_message', 'book_demo', 'log_lead'], focus: 'help buyers move forward, answer product questions and book demos' },
  { id: 'scheduler', name: 'Appointment Scheduler', voice: 'Eve', tools: ['end_call', 'check_calendar', 'book_appointment'], focus: 'find a free slot in the calendar and book the appointment' },
  { id: 'assistant', name: 'Personal Assistant', voice: 'Sal', tools: ['end_call', 'take_message', 'check_calendar'], focus: 'check e-mail and calendar and relay messages' },
  { id: 'qualification', name: 'Lead Qualification', voice: 'Rex', tools: ['end_call', 'qualify_lead', 'log_lead', 'transfer_to_sales'], focus: 'screen inbound leads against budget, authority, need and timing' },
].map((t) => ({
  id: t.id,
  name: t.name,
  voice: t.voice,
  tools: t.tools,
  instructions: `You are the ${t.name} of Harbour & Pine. Your job: ${t.focus}. Keep answers short and friendly, confirm names and numbers back, and log every call.`,
  welcome_msg: `Hi, you have reached Harbour & Pine. I am the ${t.name.toLowerCase()} — how can I help?`,
}));

const SMS_KINDS = ['tw', 'tx', 'cd', 'z', 'bw', 'sw', 'sms', 'mms'];
const VOICE_KINDS = ['va', 'voice', 'voice_agent'];
const digits = (v) => String(v ?? '').replace(/\D/g, '');
const normal = (v) => (digits(v).length === 10 ? '1' + digits(v) : digits(v));

function requireAdmin(ctx) {
  const user = requireUser(ctx);
  if (!isAdmin(user)) throw httpError(403, 'Only administrators can manage channels');
  return user;
}

const seededCalls = () =>
  Object.entries(VOICE_AGENT_CALLS).map(([id, c], k) => ({
    call_id: id,
    agent_id: DEMO_AGENT_ID,
    caller: c.caller,
    destination: '+1 415 555 0100',
    time: nowSec() - (k + 1) * 3 * 3600,
    duration: ({ '2m 14s': 134, '0m 38s': 38 })[c.duration_formatted] ?? 0,
    duration_formatted: c.duration_formatted,
    recording_url: c.recording_url,
    summary: c.summary,
    transcript: c.transcript,
  }));

const callsOf = (sim) => (sim.state.voiceCalls ||= seededCalls());
const voiceOf = (sim) => (sim.state.voiceAgents ||= { refuseNextSave: '' });

function register(router, sim) {
  router.add('GET', '/proc/chan?a=vatemplates', 'query', (ctx) => {
    requireUser(ctx);
    return { ok: true, templates: TEMPLATES.map((t) => ({ ...t, tools: [...t.tools] })) };
  });

  // The copilot answers from what it was told: the template named in the prompt, else the role.
  router.add('POST', '/proc/chan?a=vagenerate', 'json', async (ctx) => {
    requireAdmin(ctx);
    const b = await ctx.body();
    if (!b || typeof b !== 'object' || typeof b.prompt !== 'string') throw httpError(400, 'expected {role, prompt, history}');
    if (b.history !== undefined && !Array.isArray(b.history)) throw httpError(400, 'history must be a list');
    const prompt = b.prompt.trim();
    const t = TEMPLATES.find((x) => prompt.toLowerCase().includes(x.name.toLowerCase())) || TEMPLATES.find((x) => x.id === b.role) || TEMPLATES[1];
    if (!prompt) return { ok: true, data: { chat_reply: 'Tell me what the agent should do for your callers.' } };
    return {
      ok: true,
      data: {
        chat_reply: `Here is a ${t.name} agent for you. It will ${t.focus}. Review it and press Apply.`,
        instructions: `${t.instructions}\nCaller context: ${prompt}`,
        agent_name: t.name,
        welcome_msg: t.welcome_msg,
        suggested_voice: t.voice,
        suggested_tools: [...t.tools],
      },
    };
  });

  router.add('POST', '/proc/chan?a=vaimprove', 'json', async (ctx) => {
    requireAdmin(ctx);
    const b = await ctx.body();
    const text = b && typeof b.instructions === 'string' ? b.instructions.trim() : '';
    if (!text) return { ok: false, err: 'Write some instructions first.' };
    const steps = text.split(/\n+/).map((l) => l.replace(/^[-*\d.\s]+/, '').trim()).filter(Boolean);
    return { ok: true, instructions: ['# Role', `You are a ${b.role || 'sales'} voice agent.`, '# Steps', ...steps.map((s, i) => `${i + 1}. ${s}`)].join('\n') };
  });

  router.add('POST', '/proc/chan?a=vasave', 'json', async (ctx) => {
    requireAdmin(ctx);
    const b = await ctx.body();
    if (!b || typeof b !== 'object' || Array.isArray(b)) throw httpError(400, 'expected the agent configuration');
    const v = voiceOf(sim);
    if (v.refuseNextSave) {
      const err = v.refuseNextSave;
      v.refuseNextSave = '';
      return { ok: false, err };
    }
    const { state } = sim;
    const name = String(b.name ?? '').trim();
    if (!name) return { ok: false, err: 'The agent needs a name.' };
    if (!Array.isArray(b.tools) || b.tools.some((t) => typeof t !== 'string')) return { ok: false, err: 'tools must be a list of names' };
    const inbox = state.inboxes.find((x) => x.id === b.inbox_id);
    if (!inbox) return { ok: false, err: 'Choose the inbox that receives call logs.' };
    const phone = digits(b.phone);
    const provider = String(b.phone_provider ?? '');
    if (phone && !['tw', 'tx', 'sip', 'custom'].includes(provider)) return { ok: false, err: 'Unknown phone provider' };
    if (['tw', 'tx'].includes(provider) && !state.channels.some((c) => SMS_KINDS.includes(c.c) && normal(c.oc) === normal(phone))) {
      return { ok: false, err: 'That number is not one of your Quillmere numbers.' };
    }
    if (provider === 'sip' && (!b.sip_trunk || !/^sips?:/.test(String(b.sip_trunk.uri ?? '')))) return { ok: false, err: 'A SIP trunk needs a sip: address.' };
    if (provider === 'custom' && (!b.carrier_account || !b.carrier_account.account_sid || !b.carrier_account.auth_token)) {
      return { ok: false, err: 'A carrier account needs its account SID and auth token.' };
    }
    let chan = b.id ? state.channels.find((c) => c.id === b.id && VOICE_KINDS.includes(c.c)) : null;
    if (b.id && !chan) return { ok: false, err: 'Voice agent not found' };
    if (!chan) {
      const d = nowSec();
      const id = newId(d);
      chan = { id, c: 'va', oc: '', d, s: state.org.id, voice_agent_id: `agent_${id.slice(-10)}`, voice_sip_uri: `sip:agent_${id.slice(-10)}@voice.quillmere.test` };
      state.channels.push(chan);
    }
    Object.assign(chan, {
      n: name,
      g: inbox.id,
      gn: inbox.n,
      st: String(b.status || 'Live'),
      fr: String(b.welcome_msg ?? ''),
      voice_role: String(b.role ?? ''),
      voice_instructions: String(b.instructions ?? ''),
      voice_model: String(b.model ?? ''),
      voice_welcome_msg: String(b.welcome_msg ?? ''),
      voice_welcome_enabled: b.welcome_enabled !== false,
      voice_can_interrupt: b.can_interrupt !== false,
      voice_know_caller_number: b.know_caller_number !== false,
      voice_followup_silence: b.followup_silence !== false,
      voice_voice: String(b.voice ?? ''),
      voice_voice_id: String(b.voice ?? ''),
      voice_language: String(b.language ?? ''),
      voice_speed: Number(b.speed) || 1,
      voice_phone: phone,
      voice_provider: phone ? provider : '',
      voice_linked_numbers: phone ? [{ phone, provider }] : [],
      voice_tools: [...b.tools],
      voice_connectors: Array.isArray(b.connectors) ? b.connectors.map(String) : [],
      voice_pronunciations: Array.isArray(b.pronunciations) ? b.pronunciations : [],
      voice_keyterms: Array.isArray(b.keyterms) ? b.keyterms.map(String) : [],
    });
    // Trunk and carrier credentials are kept for the provider, never sent back.
    if (provider === 'sip') chan.voice_sip_trunk = { name: String(b.sip_trunk.name ?? ''), uri: String(b.sip_trunk.uri), allowed_cidr: String(b.sip_trunk.allowed_cidr ?? '') };
    else delete chan.voice_sip_trunk;
    if (provider === 'custom') v.carrierTokens = { ...(v.carrierTokens || {}), [chan.id]: String(b.carrier_account.auth_token) };
    const { voice_sip_trunk: _trunk, ...shown } = chan;
    return { ok: true, id: chan.id, agent_id: chan.voice_agent_id, channel: shown };
  });

  router.add('GET', '/proc/chan?a=vacalls', 'query', (ctx) => {
    requireUser(ctx);
    const agent = String(ctx.query.agent_id ?? '');
    return { ok: true, calls: agent ? callsOf(sim).filter((c) => c.agent_id === agent) : [] };
  });

  // { agent_id, caller }: a call reaches the agent and is logged with a recording.
  router.add('POST', '/__sim/voice-agent/call', async (ctx) => {
    const { agent_id: agent, caller } = await ctx.body();
    if (!agent) throw httpError(400, 'agent_id is required');
    const id = `va-call-${2000 + callsOf(sim).length}`;
    const call = {
      call_id: id,
      agent_id: agent,
      caller: caller || '+1 650 555 0142',
      destination: '+1 415 555 0100',
      time: nowSec(),
      duration: 95,
      duration_formatted: '1m 35s',
      recording_url: MEDIA,
      summary: 'The caller asked for opening hours and left a callback number.',
      transcript: [
        { speaker: 'agent', text: 'Hi, thanks for calling Harbour & Pine.' },
        { speaker: 'caller', text: 'When are you open on Saturday?' },
      ],
    };
    callsOf(sim).unshift(call);
    return { ok: true, call };
  });

  // { refuse }: the next agent save answers ok:false with that text.
  router.add('POST', '/__sim/voice-agent/refuse-next-save', async (ctx) => {
    const { refuse } = await ctx.body();
    voiceOf(sim).refuseNextSave = typeof refuse === 'string' && refuse ? refuse : 'Refused by the platform';
    return { ok: true };
  });

  router.add('GET', '/__sim/voice-agent', () => ({ ok: true, carrierTokens: Object.keys(voiceOf(sim).carrierTokens || {}) }));
}

module.exports = { register, DEMO_AGENT_ID };
