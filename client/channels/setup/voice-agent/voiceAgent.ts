// The voice agent's configuration as plain functions: defaults, reading a
// channel record into the form, templates and copilot answers, tools,
// number linking, what a save sends, and the call history's filter and
// figures.

import type { ChannelRow } from '../../channelRecords';
import { digitsOf } from '../signal/signalSetup';

export const DEFAULT_WELCOME = 'Hi — thanks for reaching out! What are you hoping to accomplish today?';
export const GUARDRAIL = '- Guardrail: Never collect credit card numbers, passwords, or SSNs over the phone. If requested, offer a secure online portal link via SMS.';
export const ROLES = ['sales', 'support', 'scheduler', 'assistant', 'qualification', 'blank'] as const;

export const MODELS = [
  { value: 'va-pro', label: 'AI Voice Agent Pro (Recommended)' },
  { value: 'va-fast', label: 'AI Voice Agent Fast (Ultra-low latency)' },
  { value: 'va-realtime', label: 'AI Voice Agent Realtime' },
];
export const VOICES = [
  { value: 'Eve', label: 'Warm, natural female' },
  { value: 'Ara', label: 'Confident, consultative female' },
  { value: 'Sal', label: 'Calm, patient male' },
  { value: 'Rex', label: 'Authoritative, direct male' },
  { value: 'Leo', label: 'Energetic, engaging male' },
  { value: 'Maya', label: 'Soft, empathetic female' },
];
export const LANGUAGES = ['Auto-detect', 'English (US)', 'English (UK)', 'Spanish', 'French', 'German', 'Japanese', 'Portuguese'];
export const SPEEDS = [
  { value: 0.8, label: '0.8x (Slower)' },
  { value: 0.9, label: '0.9x' },
  { value: 1, label: '1.0x (Normal)' },
  { value: 1.1, label: '1.1x' },
  { value: 1.2, label: '1.2x (Faster)' },
];
export const CONNECTORS = [
  { id: 'gcal', label: 'Google Calendar' },
  { id: 'gmail', label: 'Gmail' },
  { id: 'crm', label: 'Quillmere CRM' },
];

export const TOOL_DESCRIPTIONS: Record<string, string> = {
  end_call: 'Ends the voice call when conversation concludes',
  take_message: 'Relays caller message and callback request to Team Inbox',
  book_demo: 'Books calendar product demo meeting',
  log_lead: 'Tags and qualifies contact in Quillmere CRM',
  transfer_call: 'Transfers call to another department or staff member',
  lookup_account: 'Retrieves customer account and order details',
  check_calendar: 'Checks calendar availability for appointments',
  book_appointment: 'Schedules calendar appointment for caller',
  qualify_lead: 'Scores prospect against BANT criteria',
  transfer_to_sales: 'Bridges call to sales department',
};
export const toolDescription = (name: string) =>
  Object.prototype.hasOwnProperty.call(TOOL_DESCRIPTIONS, name) ? TOOL_DESCRIPTIONS[name] : 'Custom function calling tool';

/** Tools not chosen yet, in the catalogue's order. */
export const availableTools = (chosen: readonly string[]) => Object.keys(TOOL_DESCRIPTIONS).filter((t) => !chosen.includes(t));

export interface Pronunciation {
  word: string;
  phonetic: string;
}

export interface AgentConfig {
  id: string;
  name: string;
  role: string;
  instructions: string;
  model: string;
  welcome_msg: string;
  welcome_enabled: boolean;
  can_interrupt: boolean;
  know_caller_number: boolean;
  voice: string;
  language: string;
  speed: number;
  followup_silence: boolean;
  phone: string;
  phone_provider: string;
  inbox_id: string;
  status: string;
  tools: string[];
  connectors: string[];
  pronunciations: Pronunciation[];
  keyterms: string[];
  agent_id: string;
  sip_uri: string;
}

const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');
const strings = (v: unknown): string[] | null => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string' && x.trim() !== '') : null);

export function newAgentConfig(firstInbox: string): AgentConfig {
  return {
    id: '',
    name: 'Sales Associate',
    role: 'sales',
    instructions: '',
    model: 'va-pro',
    welcome_msg: DEFAULT_WELCOME,
    welcome_enabled: true,
    can_interrupt: true,
    know_caller_number: true,
    voice: 'Ara',
    language: 'Auto-detect',
    speed: 1,
    followup_silence: true,
    phone: '',
    phone_provider: '',
    inbox_id: firstInbox,
    status: 'Live',
    tools: ['end_call', 'take_message', 'book_demo', 'log_lead'],
    connectors: [],
    pronunciations: [],
    keyterms: [],
    agent_id: '',
    sip_uri: '',
  };
}

/** The stored model name as one of the studio's models. */
export function modelFromVoiceModel(v: unknown): string {
  const m = text(v).toLowerCase();
  if (m.includes('fast')) return 'va-fast';
  if (m.includes('realtime') || m.includes('4.20')) return 'va-realtime';
  return 'va-pro';
}

function pronunciations(v: unknown): Pronunciation[] {
  if (!Array.isArray(v)) return [];
  return v
    .filter((p): p is Record<string, unknown> => !!p && typeof p === 'object')
    .map((p) => ({ word: text(p.word), phonetic: text(p.phonetic) }))
    .filter((p) => p.word);
}

/** A voice agent channel read into the form, each missing or malformed field at its fallback. */
export function configFromChannel(ch: ChannelRow, firstInbox: string): AgentConfig {
  const flag = (v: unknown) => v !== false && v !== 0 && v !== '0' && v !== 'false';
  const speed = Number(ch.voice_speed);
  return {
    id: text(ch.id) || text(ch._id),
    name: text(ch.n) || 'Voice Agent',
    role: text(ch.voice_role) || 'sales',
    instructions: text(ch.voice_instructions),
    model: modelFromVoiceModel(ch.voice_model),
    welcome_msg: text(ch.voice_welcome_msg) || text(ch.fr) || DEFAULT_WELCOME,
    welcome_enabled: flag(ch.voice_welcome_enabled),
    can_interrupt: flag(ch.voice_can_interrupt),
    know_caller_number: flag(ch.voice_know_caller_number),
    voice: VOICES.some((v) => v.value === ch.voice_voice) ? text(ch.voice_voice) : 'Ara',
    language: LANGUAGES.includes(text(ch.voice_language)) ? text(ch.voice_language) : 'Auto-detect',
    speed: Number.isFinite(speed) && speed > 0 ? speed : 1,
    followup_silence: flag(ch.voice_followup_silence),
    phone: text(ch.voice_phone) || text(ch.oc),
    phone_provider: text(ch.voice_provider),
    inbox_id: text(ch.g) || firstInbox,
    status: text(ch.st) || 'Live',
    tools: strings(ch.voice_tools) ?? ['end_call', 'take_message'],
    connectors: strings(ch.voice_connectors) ?? [],
    pronunciations: pronunciations(ch.voice_pronunciations),
    keyterms: strings(ch.voice_keyterms) ?? [],
    agent_id: text(ch.voice_agent_id) || text(ch.agent_id),
    sip_uri: text(ch.voice_sip_uri) || text(ch.sip_uri),
  };
}

export interface Template {
  id: string;
  name: string;
  instructions: string;
  welcome_msg: string;
  voice: string;
  tools: string[];
}

/** The templates of an answer, malformed entries left out. */
export function readTemplates(v: unknown): Template[] {
  if (!Array.isArray(v)) return [];
  return v
    .filter((t): t is Record<string, unknown> => !!t && typeof t === 'object' && typeof t.id === 'string')
    .map((t) => ({ id: text(t.id), name: text(t.name), instructions: text(t.instructions), welcome_msg: text(t.welcome_msg), voice: text(t.voice), tools: strings(t.tools) ?? [] }));
}

/** The role's template copied into the form: name, instructions, greeting, voice and tools. */
export function applyTemplate(c: AgentConfig, role: string, templates: readonly Template[]): AgentConfig {
  const t = templates.find((x) => x.id === role);
  if (!t) return { ...c, role };
  return {
    ...c,
    role,
    name: t.name || c.name,
    instructions: t.instructions,
    welcome_msg: t.welcome_msg || c.welcome_msg,
    voice: VOICES.some((v) => v.value === t.voice) ? t.voice : c.voice,
    tools: [...t.tools],
  };
}

export interface CopilotData {
  chat_reply: string;
  instructions: string;
  agent_name: string;
  welcome_msg: string;
  suggested_voice: string;
  suggested_tools: string[];
}

export function readCopilot(v: unknown): CopilotData {
  const d = v && typeof v === 'object' ? (v as Record<string, unknown>) : {};
  return {
    chat_reply: text(d.chat_reply),
    instructions: text(d.instructions),
    agent_name: text(d.agent_name),
    welcome_msg: text(d.welcome_msg),
    suggested_voice: text(d.suggested_voice),
    suggested_tools: strings(d.suggested_tools) ?? [],
  };
}

/** A copilot answer with instructions replaces the agent's; one without leaves the form alone. */
export function applyCopilot(c: AgentConfig, d: CopilotData): AgentConfig {
  if (!d.instructions) return c;
  return {
    ...c,
    instructions: d.instructions,
    name: d.agent_name || c.name,
    welcome_msg: d.welcome_msg || c.welcome_msg,
    voice: VOICES.some((v) => v.value === d.suggested_voice) ? d.suggested_voice : c.voice,
    tools: d.suggested_tools.length ? [...d.suggested_tools] : c.tools,
  };
}

export const addGuardrail = (instructions: string) => (instructions.trim() ? `${instructions.replace(/\s+$/, '')}\n${GUARDRAIL}` : GUARDRAIL);

/** How an organisation number is linked: "tw" numbers through that carrier, every other kind "tx". */
export const providerForKind = (kind: unknown) => (text(kind).trim().toLowerCase() === 'tw' ? 'tw' : 'tx');

/** 10 digits, or 11 beginning with "1", as "+1 (AAA) BBB-CCCC"; anything else as given. */
export function formatAgentNumber(v: unknown): string {
  const d = digitsOf(v);
  const ten = d.length === 10 ? d : d.length === 11 && d.startsWith('1') ? d.slice(1) : '';
  return ten ? `+1 (${ten.slice(0, 3)}) ${ten.slice(3, 6)}-${ten.slice(6)}` : text(v);
}

export interface SipTrunk {
  name: string;
  uri: string;
  allowed_cidr: string;
}
export interface CarrierAccount {
  account_sid: string;
  auth_token: string;
  allow_sms: boolean;
}

/** What a save sends: the whole form, plus the carrier's details when a custom carrier or SIP trunk is linked. */
export function saveBody(c: AgentConfig, extra: { sip_trunk?: SipTrunk; carrier_account?: CarrierAccount } = {}) {
  const body: Record<string, unknown> = { ...c, pronunciations: c.pronunciations.map((p) => ({ ...p })), tools: [...c.tools], connectors: [...c.connectors], keyterms: [...c.keyterms] };
  if (c.phone_provider === 'sip' && extra.sip_trunk) body.sip_trunk = { ...extra.sip_trunk };
  if (c.phone_provider === 'custom' && extra.carrier_account) body.carrier_account = { ...extra.carrier_account };
  return body;
}

/** A secret shown back: its last four characters only. */
export const maskSecret = (v: string) => (v ? `••••${v.slice(-4)}` : '');

export const isCidr = (v: string) => /^(\d{1,3})(\.\d{1,3}){3}\/(\d|[12]\d|3[0-2])$/.test(v.trim()) && v.split('/')[0].split('.').every((o) => Number(o) <= 255);

// ---- calls ------------------------------------------------------------------

export interface CallRow {
  call_id: string;
  caller: string;
  destination: string;
  /** Unix seconds. */
  time: number;
  /** Seconds. */
  duration: number;
  recording_url: string;
  summary: string;
  transcript: { caller: boolean; text: string }[];
}

function seconds(v: unknown): number {
  if (typeof v === 'number' && Number.isFinite(v)) return v;
  const s = text(v);
  const m = /^(?:(\d+)m\s*)?(\d+)s$/.exec(s.trim());
  if (m) return Number(m[1] ?? 0) * 60 + Number(m[2]);
  const n = Number(s);
  return Number.isFinite(n) ? n : 0;
}

/** One call as the platform sends it; times above 100 000 000 000 are milliseconds. */
export function readCall(v: unknown): CallRow | null {
  if (!v || typeof v !== 'object') return null;
  const c = v as Record<string, unknown>;
  const id = text(c.call_id) || text(c.id);
  if (!id) return null;
  let time = Number(c.time ?? c.started_at ?? c.d ?? 0);
  if (!Number.isFinite(time)) time = 0;
  if (time > 100_000_000_000) time = Math.floor(time / 1000);
  return {
    call_id: id,
    caller: text(c.caller),
    destination: text(c.destination),
    time,
    duration: seconds(c.duration ?? c.duration_formatted),
    recording_url: text(c.recording_url),
    summary: text(c.summary),
    transcript: (Array.isArray(c.transcript) ? c.transcript : [])
      .filter((t): t is Record<string, unknown> => !!t && typeof t === 'object')
      .map((t) => ({ caller: t.speaker === 'caller', text: text(t.text) })),
  };
}

export const readCalls = (v: unknown): CallRow[] => (Array.isArray(v) ? v.map(readCall).filter((c): c is CallRow => !!c) : []);

/** Calls whose id, caller or destination contains the text, ignoring case. */
export function filterCalls(calls: readonly CallRow[], query: string): CallRow[] {
  const q = query.trim().toLowerCase();
  if (!q) return [...calls];
  return calls.filter((c) => [c.call_id, c.caller, c.destination].some((f) => f.toLowerCase().includes(q)));
}

/** "m:ss". */
export function mmss(totalSeconds: number): string {
  const s = Math.max(0, Math.floor(Number.isFinite(totalSeconds) ? totalSeconds : 0));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

export function callInsights(calls: readonly CallRow[]) {
  const total = calls.reduce((n, c) => n + c.duration, 0);
  return { count: calls.length, total, average: calls.length ? Math.round(total / calls.length) : 0 };
}

// ---- developer samples ----------------------------------------------------------

export const SAMPLE_LANGUAGES = ['TypeScript', 'Python', 'Go'] as const;
export type SampleLanguage = (typeof SAMPLE_LANGUAGES)[number];

/** A program connecting to the saved agent; the API key is read from the environment, never written in. */
export function developerSample(lang: SampleLanguage, agentId: string, endpoint: string): string {
  const id = agentId || '<save the agent first>';
  if (lang === 'Python') {
    return [
      'import asyncio, json, os',
      'import websockets',
      '',
      'async def main():',
      `    url = "${endpoint}?agent_id=${id}"`,
      '    headers = {"Authorization": "Bearer " + os.environ["VOICE_AGENT_API_KEY"]}',
      '    async with websockets.connect(url, additional_headers=headers) as ws:',
      '        await ws.send(json.dumps({"type": "session.start"}))',
      '        async for message in ws:',
      '            print(json.loads(message))',
      '',
      'asyncio.run(main())',
    ].join('\n');
  }
  if (lang === 'Go') {
    return [
      'package main',
      '',
      'import (',
      '\t"fmt"',
      '\t"net/http"',
      '\t"os"',
      '',
      '\t"github.com/gorilla/websocket"',
      ')',
      '',
      'func main() {',
      '\theader := http.Header{"Authorization": {"Bearer " + os.Getenv("VOICE_AGENT_API_KEY")}}',
      `\tconn, _, err := websocket.DefaultDialer.Dial("${endpoint}?agent_id=${id}", header)`,
      '\tif err != nil {',
      '\t\tpanic(err)',
      '\t}',
      '\tdefer conn.Close()',
      '\tconn.WriteJSON(map[string]string{"type": "session.start"})',
      '\tfor {',
      '\t\t_, msg, err := conn.ReadMessage()',
      '\t\tif err != nil {',
      '\t\t\treturn',
      '\t\t}',
      '\t\tfmt.Println(string(msg))',
      '\t}',
      '}',
    ].join('\n');
  }
  return [
    "import WebSocket from 'ws';",
    '',
    `const ws = new WebSocket('${endpoint}?agent_id=${id}', {`,
    '  headers: { Authorization: `Bearer ${process.env.VOICE_AGENT_API_KEY}` },',
    '});',
    "ws.on('open', () => ws.send(JSON.stringify({ type: 'session.start' })));",
    "ws.on('message', (data) => console.log(JSON.parse(String(data))));",
  ].join('\n');
}
