'use strict';
// The simulator's assistant: small, deterministic answers computed from the
// request alone, one per action the client sends. Nothing here pretends to
// understand language; it rearranges what it was given so that tests and demos
// can see which input produced which answer.

const text = (v) => (typeof v === 'string' ? v : '');
const isObject = (v) => typeof v === 'object' && v !== null && !Array.isArray(v);

function promptOf(body) {
  return text(body.prompt) || text(body.draft) || text(body.text) || text(body.content) || text(body.email_body);
}

// A sentence cleaned up: single spaces, "i" as a word capitalised, a capital first letter and a closing mark.
function tidy(s) {
  let out = text(s).replace(/\s+/g, ' ').trim().replace(/\bi\b/g, 'I').replace(/\s+([,.!?])/g, '$1');
  if (!out) return '';
  out = out[0].toUpperCase() + out.slice(1);
  return /[.!?]$/.test(out) ? out : out + '.';
}

const FILLERS = /\b(?:just|really|very|actually|basically|literally|totally|simply|quite)\s+/gi;

// At most `limit` characters, cut at a word boundary.
function fitSms(s, limit = 160) {
  const plain = tidy(text(s).replace(FILLERS, ''));
  if (plain.length <= limit) return plain;
  const cut = plain.slice(0, limit - 3);
  const space = cut.lastIndexOf(' ');
  return (space > 40 ? cut.slice(0, space) : cut).replace(/[,;:]$/, '') + '...';
}

// The last text of a chat context (list of messages), preferring the customer's.
function contextMessages(body) {
  const ctx = body.chat_context ?? body.messages;
  if (Array.isArray(ctx)) return ctx.filter(isObject);
  return [];
}
const bodyOf = (m) => text(m.body) || text(m.content) || text(m.text) || text(m.b);
const isCustomer = (m) => !/agent|you/i.test(text(m.sender)) && m.role !== 'assistant';
function lastCustomerText(body) {
  const ms = contextMessages(body);
  for (let i = ms.length - 1; i >= 0; i--) if (isCustomer(ms[i]) && bodyOf(ms[i])) return bodyOf(ms[i]);
  return '';
}
function contactName(body) {
  const c = isObject(body.contact_context) ? body.contact_context : {};
  return text(body.contact_name) || text(c.name) || [text(c.first_name) || text(c.f), text(c.last_name) || text(c.l)].filter(Boolean).join(' ');
}
const firstName = (name) => text(name).trim().split(/\s+/)[0] || '';

// --- languages -------------------------------------------------------------

const SPANISH_WORDS = new Set(['hola', 'gracias', 'buenos', 'dias', 'días', 'tardes', 'noches', 'por', 'favor', 'para', 'que', 'el', 'la', 'los', 'las', 'una', 'cita', 'precio', 'cuanto', 'cuánto', 'ayuda', 'necesito', 'quiero', 'tienen', 'donde', 'dónde', 'hoy', 'mañana', 'usted', 'de', 'en', 'con', 'es', 'mi', 'me', 'puedo', 'horario', 'cuesta']);
const FRENCH_WORDS = new Set(['bonjour', 'merci', 'je', 'vous', 'est', 'une', 'le', 'les', 'des', 'pour', 'avec', 'rendez-vous', 'combien']);

function detectLanguage(s) {
  const t = text(s);
  if (/[\u4e00-\u9fa5]/.test(t)) return 'zh';
  if (/[\u3040-\u30ff]/.test(t)) return 'ja';
  if (/[\u0600-\u06ff]/.test(t)) return 'ar';
  if (/[\u0400-\u04ff]/.test(t)) return 'ru';
  const words = t.toLowerCase().match(/[a-záéíóúñüàèìòùâêîôûãõç'-]+/g) || [];
  const es = words.filter((w) => SPANISH_WORDS.has(w)).length;
  const fr = words.filter((w) => FRENCH_WORDS.has(w)).length;
  if (/[ñ¿¡]/.test(t) || (es > 0 && es >= fr && es / words.length >= 0.2)) return 'es';
  if (fr > 0 && fr / words.length >= 0.2) return 'fr';
  return 'en';
}

const LANGUAGE_CODES = { english: 'en', spanish: 'es', french: 'fr', german: 'de', portuguese: 'pt', italian: 'it' };
function languageCode(v) {
  const s = text(v).trim().toLowerCase();
  if (!s) return '';
  return LANGUAGE_CODES[s] || s.split(/[-_]/)[0];
}

// Word and phrase tables for the three languages the demo data uses.
const PHRASES = {
  'es>en': [
    ['buenos días', 'good morning'], ['buenos dias', 'good morning'], ['buenas tardes', 'good afternoon'], ['por favor', 'please'],
    ['cuánto cuesta', 'how much does it cost'], ['cuanto cuesta', 'how much does it cost'], ['necesito ayuda', 'I need help'],
    ['una cita', 'an appointment'], ['hola', 'hello'], ['gracias', 'thank you'], ['quiero', 'I want'], ['necesito', 'I need'],
    ['mañana', 'tomorrow'], ['hoy', 'today'], ['precio', 'price'], ['horario', 'opening hours'], ['limpieza', 'cleaning'],
    ['para', 'for'], ['el', 'the'], ['la', 'the'], ['de', 'of'], ['y', 'and'], ['es', 'is'], ['tienen', 'do you have'],
  ],
  'en>es': [
    ['good morning', 'buenos días'], ['thank you', 'gracias'], ['how can i help you', '¿cómo puedo ayudarle'], ['appointment', 'cita'],
    ['tomorrow', 'mañana'], ['today', 'hoy'], ['please', 'por favor'], ['hello', 'hola'], ['hi', 'hola'], ['price', 'precio'],
    ['we are open', 'estamos abiertos'], ['yes', 'sí'], ['the', 'el'], ['and', 'y'], ['for', 'para'], ['you', 'usted'],
  ],
  'en>fr': [['thank you', 'merci'], ['hello', 'bonjour'], ['hi', 'bonjour'], ['appointment', 'rendez-vous'], ['tomorrow', 'demain'], ['please', "s'il vous plaît"]],
  'fr>en': [['bonjour', 'hello'], ['merci', 'thank you'], ['rendez-vous', 'appointment'], ['demain', 'tomorrow']],
};

function translate(s, source, target) {
  const from = source || detectLanguage(s);
  const to = target || 'en';
  if (from === to) return text(s);
  const table = PHRASES[`${from}>${to}`];
  if (!table) return `[${to.toUpperCase()}] ${text(s)}`;
  let out = text(s);
  for (const [a, b] of table) {
    out = out.replace(new RegExp(`(^|[^\\p{L}])${a.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}(?=$|[^\\p{L}])`, 'giu'), (_, pre) => pre + b);
  }
  out = out.replace(/[¿¡]/g, (m) => (to === 'es' ? m : ''));
  return out.charAt(0).toUpperCase() + out.slice(1);
}

// --- contact details ---------------------------------------------------------

function extractFields(s) {
  const t = text(s);
  const out = {};
  const email = t.match(/[A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,}/i);
  if (email) out.email = email[0];
  const phone = t.match(/(?:\+?1[\s.-]?)?\(?[2-9]\d{2}\)?[\s.-]?\d{3}[\s.-]?\d{4}\b/);
  if (phone) out.phone = phone[0].trim();
  const name = t.match(/\b(?:[Mm]y name is|[Ii]'m|[Ii] am|[Tt]his is)\s+([A-Z][a-z'-]+)(?:\s+([A-Z][a-z'-]+))?/);
  if (name) {
    out.first_name = name[1];
    if (name[2]) out.last_name = name[2];
  }
  const company = t.match(/\b(?:with|from|at)\s+([A-Z][A-Za-z0-9&]*(?:\s+[A-Z][A-Za-z0-9&]*){0,3}\s+(?:Inc|LLC|Corp|Dental|Clinic|Group|Agency|Solutions|Services|Logistics))\b/);
  if (company) out.company = company[1];
  const city = t.match(/\bin\s+([A-Z][a-z]+(?:\s[A-Z][a-z]+)?),\s*([A-Z]{2})\b/);
  if (city) {
    out.city = city[1];
    out.state = city[2];
  }
  const zip = t.match(/\b\d{5}(?:-\d{4})?\b/);
  if (zip && !(out.phone || '').includes(zip[0])) out.zip = zip[0];
  return out;
}

const titleCase = (s) => text(s).trim().toLowerCase().replace(/(^|[\s'-])(\p{L})/gu, (_, p, c) => p + c.toUpperCase());

function normalizeContact(c) {
  const src = isObject(c) ? c : {};
  const out = {};
  if (text(src.fn)) out.fn = titleCase(src.fn);
  if (text(src.ln)) out.ln = titleCase(src.ln);
  if (text(src.e)) out.e = text(src.e).trim().toLowerCase();
  if (text(src.p)) {
    const d = text(src.p).replace(/\D/g, '');
    out.p = d.length === 10 ? '+1' + d : d.length === 11 && d.startsWith('1') ? '+' + d : text(src.p).trim();
  }
  if (text(src.a)) out.a = titleCase(src.a);
  if (text(src.c)) out.c = titleCase(src.c);
  if (text(src.s)) out.s = text(src.s).trim().length <= 3 ? text(src.s).trim().toUpperCase() : titleCase(src.s);
  if (text(src.z)) out.z = text(src.z).trim();
  return out;
}

// --- the actions ---------------------------------------------------------------

function quoted(prompt, label) {
  const m = new RegExp(`${label}\\s*"([^"]*)"`).exec(prompt);
  return m ? m[1] : '';
}

function suggestReplies(body) {
  const prompt = promptOf(body);
  const customer = quoted(prompt, 'Customer message:') || lastCustomerText(body) || prompt;
  const name = firstName(quoted(prompt, 'Customer name:') || contactName(body));
  const hi = name ? `Hi ${name}` : 'Hi there';
  const tone = text(body.custom_payload?.tone) || text(body.tone) || 'friendly';
  const topic = customer.replace(/\s+/g, ' ').trim().split(' ').slice(0, 6).join(' ');
  const replies = {
    professional: [
      { label: 'Acknowledge', text: `${hi}, thank you for your message regarding "${topic}". We will follow up shortly.` },
      { label: 'Next Step', text: `${hi}, could you confirm the best time for us to discuss this?` },
    ],
    sms_compact: [
      { label: 'Quick Reply', text: `${hi}! Got it, checking now.` },
      { label: 'Confirm', text: `${hi}, when works for you?` },
    ],
    sales: [
      { label: 'Offer', text: `${hi}! Great timing: we can get you booked this week. Shall I reserve a slot?` },
      { label: 'Value', text: `${hi}, most clients see results in the first visit. Want me to send the details?` },
    ],
  }[tone] || [
    { label: 'Acknowledge', text: `${hi}! Thanks for your message about "${topic}". Let me check that for you.` },
    { label: 'Ask Details', text: `${hi}, happy to help! Could you tell me a little more?` },
  ];
  return { replies };
}

const OBJECTIONS = {
  too_expensive: 'I understand budget matters. Our plans have no contract lock-in and a dedicated account manager, so you only pay for what helps. Could we look at a smaller starting package?',
  need_time: "Of course, take the time you need. I'll send a short summary so you have everything in one place; would a quick call on Friday help?",
  competitor: 'Thanks for telling me. Many clients switched to us for the dedicated human account manager and no lock-in. Would a side-by-side comparison help?',
};

function triage(body) {
  const s = `${promptOf(body)} ${text(body.subject)}`.toLowerCase();
  const phishing = /verify your account|password|click here|gift card|wire transfer/.test(s);
  const category = /invoice|payment|refund|charge|billing/.test(s) ? 'Billing' : /appointment|schedule|book|resched/.test(s) ? 'Scheduling' : /broken|error|not working|problem|issue/.test(s) ? 'Support' : /price|quote|cost/.test(s) ? 'Sales' : 'General';
  const urgency = /urgent|asap|immediately|today/.test(s) ? 'High' : phishing ? 'High' : 'Normal';
  return { category, urgency, is_phishing_risk: phishing };
}

function summarize(body, words = 25) {
  const ms = contextMessages(body);
  const last = lastCustomerText(body) || promptOf(body);
  const gist = last.split(/\s+/).slice(0, words).join(' ');
  return `The conversation has ${ms.length} message${ms.length === 1 ? '' : 's'}. The customer's latest message says: "${gist}".`;
}

function sentiment(body) {
  const s = contextMessages(body).filter(isCustomer).map(bodyOf).join(' ').toLowerCase();
  const good = (s.match(/\b(?:thanks|thank|great|perfect|love|gracias|excellent|happy)\b/g) || []).length;
  const bad = (s.match(/\b(?:angry|bad|terrible|late|refund|cancel|problem|upset|disappointed)\b/g) || []).length;
  const label = good > bad ? 'Positive' : bad > good ? 'Negative' : 'Neutral';
  return `**Sentiment: ${label}** (${good} positive and ${bad} negative cues in the customer's messages).`;
}

// A free-form request: a text set between "---" lines at the end (one journal
// note to summarise) is answered with its first line of words as the key point; a
// question under "### User Question:" is quoted back; else the prompt's first line.
function genericAnswer(body) {
  const prompt = promptOf(body);
  const quotedText = /\n---\n([\s\S]*)\n---\s*$/.exec(prompt);
  if (quotedText) {
    // The note's first line with words, without its Markdown heading, list or quote marks.
    const line = quotedText[1].split('\n').map((l) => l.replace(/^\s*(?:#{1,6}\s+|[-*+>]\s+)*/, '').trim()).find(Boolean) || '';
    return `- **Key takeaway:** ${line.slice(0, 200)}`;
  }
  const question = /### User Question:\n([^\n]*)/.exec(prompt);
  if (question) return `Answer to: ${question[1].slice(0, 200)}`;
  return `Answer to: ${prompt.split('\n')[0].slice(0, 120)}`;
}

// Answers of "/proc2/ai", by action: an object (the `result`) or a string.
// A drafting prompt that names the text's opening (…begin with "Hi Ann, Tom from Acme...") is
// answered with a short text that begins so and ends with a question.
function cadenceDraft(prompt) {
  const m = /begin with "([^"]+?)(?:\.\.\.|…)?"/i.exec(prompt);
  if (!m) return null;
  return `${m[1].trim()} Do you have 5 minutes this week for a quick call?`;
}

const AI_ACTIONS = {
  ask: (b) => cadenceDraft(promptOf(b)) ?? `You asked: "${promptOf(b)}". ${summarize(b)}`,
  generic: genericAnswer,
  chat_summarize: (b) => ({ summary: summarize(b), text: summarize(b) }),
  suggest_reply_options: suggestReplies,
  chat_suggest_reply: (b) => ({ reply: suggestReplies(b).replies[0].text }),
  chat_polish: (b) => {
    const draft = tidy(promptOf(b));
    const tone = text(b.custom_payload?.tone) || text(b.tone);
    const polished = tone === 'empathetic' ? `I completely understand. ${draft}` : tone === 'executive' ? `Thank you for reaching out. ${draft}` : draft;
    return { polished };
  },
  chat_compress_sms: (b) => ({ compressed: fitSms(promptOf(b)) }),
  chat_objection: (b) => {
    const type = text(b.objection_type) || text(b.custom_payload?.objection_type);
    return OBJECTIONS[type] ? { reply: OBJECTIONS[type] } : { reply: '' };
  },
  chat_translate: (b) => {
    const target = languageCode(b.target_lang || b.target_language) || 'en';
    return { translated: translate(promptOf(b), languageCode(b.source_lang), target), provider: 'quillmere_ai' };
  },
  translate_message: (b) => {
    const target = languageCode(b.target_lang || b.target_language) || 'en';
    return { translated_text: translate(promptOf(b), languageCode(b.source_lang), target) };
  },
  chat_detect_language: (b) => ({ lang: detectLanguage(promptOf(b) || lastCustomerText(b)) }),
  email_triage: triage,
  email_tldr: (b) => ({ tldr: `${summarize(b, 20)} A reply is expected from the team.` }),
  email_generate_reply: (b) => {
    const name = firstName(contactName(b));
    const last = lastCustomerText(b);
    return { reply: `Dear ${name || 'Customer'},\n\nThank you for your email${last ? ` regarding "${last.split(/\s+/).slice(0, 8).join(' ')}"` : ''}. We have reviewed your questions and will confirm the details shortly.\n\nKind regards,\nThe Team` };
  },
  crm_extract_fields: (b) => {
    const all = contextMessages(b).filter(isCustomer).map(bodyOf).join('\n') || promptOf(b);
    const fields = extractFields(all);
    return { ...fields, confidence: Object.keys(fields).length ? 0.9 : 0 };
  },
  extract_crm_entities: (b) => ({ entities: extractFields(promptOf(b) || contextMessages(b).map(bodyOf).join('\n')), confidence: 0.9 }),
  crm_normalize_contact: (b) => ({ normalized: normalizeContact(b.contact_context ?? b.contact) }),
  handoff_generate_brief: (b) => ({ brief: `Handoff brief for ${contactName(b) || 'this customer'}: ${summarize(b)}` }),
  handoff_extract_tasks: (b) => ({ tasks: lastCustomerText(b) ? [`Follow up on: ${lastCustomerText(b).slice(0, 80)}`] : [] }),
  internal_channel_digest: (b) => ({ digest: `Digest: ${summarize(b)}` }),
  campaign_generate_variants: (b) => {
    const goal = tidy(promptOf(b)) || 'Our offer.';
    const cta = text(b.custom_payload?.cta) || 'Reply YES to learn more';
    return { variations: [
      { label: 'Direct', text: fitSms(`${goal} ${cta}.`) },
      { label: 'Friendly', text: fitSms(`Hi {{first_name}}! ${goal} ${cta}.`) },
      { label: 'Urgent', text: fitSms(`This week only: ${goal} ${cta}.`) },
    ] };
  },
  campaign_compliance_check: (b) => {
    const body = promptOf(b);
    const checks = [
      { id: 'opt_out', title: 'Opt-out instructions', passed: /\bstop\b/i.test(body), detail: 'Include "Reply STOP to opt out".' },
      { id: 'identity', title: 'Sender identified', passed: /\{\{?org|\bfrom\b/i.test(body), detail: 'Say who the message is from.' },
      { id: 'caps', title: 'No shouting', passed: !/[A-Z]{6,}/.test(body), detail: 'Avoid long runs of capitals.' },
    ];
    const passed = checks.filter((c) => c.passed).length;
    return { score: Math.round((passed / checks.length) * 100), is_compliant: passed === checks.length, checks, suggested_fix: passed === checks.length ? '' : `${tidy(body)} Reply STOP to opt out.` };
  },
  campaign_drip_sequence: (b) => {
    const goal = text(b.goal) || promptOf(b) || 'Customer Onboarding & Re-engagement';
    const total = Math.max(1, Math.min(10, Number(b.custom_payload?.total_steps) || 3));
    const units = [[0, 'hours'], [1, 'days'], [3, 'days']];
    return { steps: Array.from({ length: total }, (_, i) => ({
      delay_value: (units[i] || [i + 1, 'days'])[0],
      delay_unit: (units[i] || [i + 1, 'days'])[1],
      body: `Step ${i + 1} of "${goal}": Hi {{first_name}}, ${['welcome aboard!', 'checking in to see how things are going.', 'we would love to hear from you. Reply anytime.'][i] || 'a quick reminder from us.'}`,
    })) };
  },
};

// Answers of "/proc2/chat-ai" (the assistant panel), by action: the streamed text.
const CHAT_ACTIONS = {
  summarize: (b) => `### Summary\n\n${summarize(b)}\n\n- Contact: ${contactName(b) || 'unknown'}`,
  sentiment,
  suggest_reply: (b) => {
    const name = firstName(contactName(b));
    const last = lastCustomerText(b);
    return `Here is a reply you could send:\n\n<reply>Hi${name ? ' ' + name : ''}, thanks for your message${last ? ` about "${last.split(/\s+/).slice(0, 5).join(' ')}"` : ''}. Let me check and get right back to you.</reply>`;
  },
  ask: (b) => `You asked: **${promptOf(b)}**\n\n${summarize(b)}`,
  polish: (b) => {
    const prompt = promptOf(b);
    const quotes = prompt.match(/"([^"]*)"\s*$/);
    const draft = quotes ? quotes[1] : prompt;
    const standard = tidy(draft);
    const versions = [`**Standard**\n<reply>${standard}</reply>`];
    if (/160/.test(prompt)) versions.push(`**Condensed**\n<reply>${fitSms(draft)}</reply>`);
    return `Here is the polished message:\n\n${versions.join('\n\n')}`;
  },
};

module.exports = { AI_ACTIONS, CHAT_ACTIONS, detectLanguage, translate, extractFields, normalizeContact, fitSms, tidy };
