import { describe, expect, it } from 'vitest';
import {
  addGuardrail,
  applyCopilot,
  applyTemplate,
  availableTools,
  callInsights,
  configFromChannel,
  developerSample,
  filterCalls,
  formatAgentNumber,
  GUARDRAIL,
  isCidr,
  maskSecret,
  mmss,
  modelFromVoiceModel,
  newAgentConfig,
  providerForKind,
  readCalls,
  readCopilot,
  readTemplates,
  saveBody,
  SAMPLE_LANGUAGES,
  toolDescription,
} from './voiceAgent';

describe('reading a channel', () => {
  it.each([
    ['fast', 'va-fast'],
    ['grok-fast-2', 'va-fast'],
    ['realtime', 'va-realtime'],
    ['model-4.20', 'va-realtime'],
    ['pro', 'va-pro'],
    ['', 'va-pro'],
    [undefined, 'va-pro'],
    [42, 'va-pro'],
  ])('voice_model %j → %s', (m, model) => expect(modelFromVoiceModel(m)).toBe(model));

  it('falls back field by field', () => {
    expect(configFromChannel({ id: 'v1' }, 'i-first')).toMatchObject({
      id: 'v1', name: 'Voice Agent', role: 'sales', instructions: '', model: 'va-pro', welcome_msg: 'Hi — thanks for reaching out! What are you hoping to accomplish today?',
      welcome_enabled: true, can_interrupt: true, know_caller_number: true, followup_silence: true, voice: 'Ara', language: 'Auto-detect', speed: 1,
      phone: '', phone_provider: '', inbox_id: 'i-first', status: 'Live', tools: ['end_call', 'take_message'], connectors: [], pronunciations: [], keyterms: [],
    });
    expect(
      configFromChannel(
        {
          _id: 'v2', n: 'Front desk', oc: '14155550100', fr: 'Hello there', g: 'i-sales', st: 'Paused', voice_role: 'support', voice_model: 'fast',
          voice_welcome_enabled: false, voice_can_interrupt: 0, voice_voice: 'Rex', voice_language: 'German', voice_speed: '1.2', voice_tools: 'end_call',
          voice_pronunciations: [{ word: 'Quillmere', phonetic: 'kwil-meer' }, null, { phonetic: 'x' }], voice_keyterms: ['Harbour', 3], voice_agent_id: 'ag1',
        },
        'i-first',
      ),
    ).toMatchObject({
      id: 'v2', name: 'Front desk', welcome_msg: 'Hello there', welcome_enabled: false, can_interrupt: false, voice: 'Rex', language: 'German', speed: 1.2,
      phone: '14155550100', inbox_id: 'i-sales', status: 'Paused', tools: ['end_call', 'take_message'], pronunciations: [{ word: 'Quillmere', phonetic: 'kwil-meer' }],
      keyterms: ['Harbour'], agent_id: 'ag1', model: 'va-fast', role: 'support',
    });
    // An unknown voice or language is not kept.
    expect(configFromChannel({ voice_voice: '<b>x</b>', voice_language: 'Klingon', voice_phone: '2125550100', oc: '1' }, '')).toMatchObject({ voice: 'Ara', language: 'Auto-detect', phone: '2125550100' });
  });
});

describe('templates and copilot', () => {
  const templates = readTemplates([
    { id: 'support', name: 'Customer Support', instructions: 'Help.', welcome_msg: 'Hi!', voice: 'Maya', tools: ['end_call', 'lookup_account'] },
    { name: 'no id' },
    'junk',
  ]);

  it('keeps well-formed templates and copies one into the form', () => {
    expect(templates.map((t) => t.id)).toEqual(['support']);
    const out = applyTemplate(newAgentConfig('i'), 'support', templates);
    expect(out).toMatchObject({ role: 'support', name: 'Customer Support', instructions: 'Help.', welcome_msg: 'Hi!', voice: 'Maya', tools: ['end_call', 'lookup_account'] });
    expect(applyTemplate(newAgentConfig('i'), 'blank', templates)).toMatchObject({ role: 'blank', name: 'Sales Associate' });
  });

  it('applies a copilot answer only when it carries instructions', () => {
    const base = newAgentConfig('i');
    const data = readCopilot({ chat_reply: 'Done', instructions: 'Be kind.', agent_name: 'Helper', welcome_msg: 'Yo', suggested_voice: 'Leo', suggested_tools: ['end_call'] });
    expect(applyCopilot(base, data)).toMatchObject({ instructions: 'Be kind.', name: 'Helper', welcome_msg: 'Yo', voice: 'Leo', tools: ['end_call'] });
    expect(applyCopilot(base, readCopilot({ chat_reply: 'Tell me more' }))).toBe(base);
    expect(readCopilot('<html>')).toMatchObject({ chat_reply: '', instructions: '', suggested_tools: [] });
    expect(readCopilot({ instructions: 'x', suggested_tools: 'end_call' }).suggested_tools).toEqual([]);
  });

  it('adds the guardrail as a new line', () => {
    expect(addGuardrail('Be kind.  \n')).toBe(`Be kind.\n${GUARDRAIL}`);
    expect(addGuardrail('')).toBe(GUARDRAIL);
  });
});

describe('tools, numbers and secrets', () => {
  it('offers the tools not chosen, and describes unknown ones as custom', () => {
    expect(availableTools(['end_call', 'take_message', 'book_demo', 'log_lead'])).toEqual([
      'transfer_call', 'lookup_account', 'check_calendar', 'book_appointment', 'qualify_lead', 'transfer_to_sales',
    ]);
    expect(availableTools(availableTools([]))).toEqual([]);
    expect([toolDescription('book_demo'), toolDescription('my_webhook'), toolDescription('constructor')]).toEqual([
      'Books calendar product demo meeting', 'Custom function calling tool', 'Custom function calling tool',
    ]);
  });

  it.each([
    ['tw', 'tw'],
    [' TW ', 'tw'],
    ['tx', 'tx'],
    ['bw', 'tx'],
    ['', 'tx'],
  ])('number of kind %j links through %s', (kind, p) => expect(providerForKind(kind)).toBe(p));

  it.each([
    ['4155550100', '+1 (415) 555-0100'],
    ['14155550100', '+1 (415) 555-0100'],
    ['+1 415 555 0100', '+1 (415) 555-0100'],
    ['24155550100', '24155550100'],
    ['442079460958', '442079460958'],
  ])('number %j shows as %j', (n, shown) => expect(formatAgentNumber(n)).toBe(shown));

  it('sends trunk or carrier details only with their provider', () => {
    const trunk = { name: 'Main trunk', uri: 'sip:pbx@carrier.example', allowed_cidr: '203.0.113.0/24' };
    const account = { account_sid: 'AC1', auth_token: 'secret-token-9876', allow_sms: true };
    const sip = saveBody({ ...newAgentConfig('i'), phone: '14155550100', phone_provider: 'sip' }, { sip_trunk: trunk, carrier_account: account });
    expect(sip.sip_trunk).toEqual(trunk);
    expect(sip).not.toHaveProperty('carrier_account');
    const custom = saveBody({ ...newAgentConfig('i'), phone_provider: 'custom' }, { sip_trunk: trunk, carrier_account: account });
    expect(custom.carrier_account).toEqual(account);
    expect(custom).not.toHaveProperty('sip_trunk');
    expect(saveBody({ ...newAgentConfig('i'), phone_provider: 'tw' }, { carrier_account: account })).not.toHaveProperty('carrier_account');
    expect(maskSecret('secret-token-9876')).toBe('••••9876');
    expect([isCidr('203.0.113.0/24'), isCidr('10.0.0.1/33'), isCidr('300.1.1.1/8'), isCidr('abc')]).toEqual([true, false, false, false]);
  });

  it('writes no key into the developer samples', () => {
    for (const lang of SAMPLE_LANGUAGES) {
      const code = developerSample(lang, 'agent_42', 'wss://voice.example/realtime');
      expect(code).toContain('agent_42');
      expect(code).toContain('VOICE_AGENT_API_KEY');
      expect(code).not.toMatch(/sk-|api_key\s*=\s*["'][^"']/i);
    }
  });
});

describe('call history', () => {
  const calls = readCalls([
    { call_id: 'va-call-1001', caller: '+1 415 555 1000', destination: '+1 415 555 0100', time: 1_700_000_000, duration: 134, recording_url: '/r.wav' },
    { call_id: 'va-call-1002', caller: '+1 415 555 1011', destination: 'SIP:desk', time: 1_700_000_000_000, duration_formatted: '0m 38s' },
    { caller: 'no id' },
    null,
  ]);

  it('reads calls, milliseconds and "0m 38s" durations included', () => {
    expect(calls.map((c) => [c.call_id, c.time, c.duration])).toEqual([
      ['va-call-1001', 1_700_000_000, 134],
      ['va-call-1002', 1_700_000_000, 38],
    ]);
  });

  it.each([
    ['', ['va-call-1001', 'va-call-1002']],
    ['1002', ['va-call-1002']],
    ['555 1000', ['va-call-1001']],
    ['sip:DESK', ['va-call-1002']],
    ['nobody', []],
  ])('filter %j', (q, ids) => expect(filterCalls(calls, q).map((c) => c.call_id)).toEqual(ids));

  it('computes the insights from the calls', () => {
    expect(callInsights(calls)).toEqual({ count: 2, total: 172, average: 86 });
    expect(callInsights([])).toEqual({ count: 0, total: 0, average: 0 });
    expect([mmss(0), mmss(59.9), mmss(61), mmss(600), mmss(Number.NaN)]).toEqual(['0:00', '0:59', '1:01', '10:00', '0:00']);
  });
});
