// Contact details a customer gives in the conversation, found without the
// assistant service: e-mail, North-American phone, budget, name, company.

export interface ExtractedEntities {
  email?: string;
  phone?: string;
  budget?: string;
  first_name?: string;
  last_name?: string;
  company?: string;
  confidence?: number;
  [field: string]: unknown;
}

type Contact = Record<string, unknown> | null | undefined;

const EMAIL = /[A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,}/i;
const PHONE = /(?:\+?1[\s.-]?)?\(?[2-9]\d{2}\)?[\s.-]?\d{3}[\s.-]?\d{4}\b/;
const BUDGET =
  /\b(?:budget|quote|cost|pricing|price|revenue|spend)\s*(?:is|:|=|~)?\s*(?:(?:around|approx|up to|about)\s*)?(\$\s?\d{1,3}(?:,\d{3})+(?:\.\d+)?(?:\s?(?:k|thousand|million|m)\b)?|\$\s?\d+(?:\.\d+)?(?:\s?(?:k|thousand|million|m)\b)?|\d+(?:\.\d+)?\s?k\b)/i;
const NAME = /\b(?:my name is|i'm|i am|this is)\s+([A-Za-z][A-Za-z'-]*)(?:\s+([A-Za-z][A-Za-z'-]*))?/i;
// Words that end an introduction rather than continue the name ("this is Ana with …").
const NOT_A_NAME = new Set(['with', 'from', 'at', 'and', 'of', 'here', 'calling', 'in', 'for', 'the']);
const COMPANY =
  /\b(?:with|from|company is|work at|at)\s+([A-Za-z][A-Za-z0-9 &]{2,25}?\s*(?:Inc|LLC|Corp|Logistics|Dental|Enterprises|Solutions|Services|Co|Group|Agency|Clinic))\b/i;

const text = (c: Contact, ...keys: string[]) => {
  for (const k of keys) {
    const v = c?.[k];
    if (typeof v === 'string' && v.trim()) return v.trim();
  }
  return '';
};

/** The ten national digits of a North-American number ("+1 (555) 201-3344" → "5552013344"). */
export function phoneDigits(v: string): string {
  const d = v.replace(/\D/g, '');
  return d.length === 11 && d.startsWith('1') ? d.slice(1) : d;
}

export function extractCrmEntitiesHeuristic(input: string, contact?: Contact): ExtractedEntities {
  const s = String(input ?? '');
  const out: ExtractedEntities = {};
  let findings = 0;

  const email = s.match(EMAIL)?.[0];
  if (email && email.toLowerCase() !== text(contact, 'e', 'email').toLowerCase()) {
    out.email = email;
    findings++;
  }
  const phone = s.match(PHONE)?.[0];
  if (phone && phoneDigits(phone) !== phoneDigits(text(contact, 'p', 'phone', 'p2'))) {
    out.phone = phone.trim();
    findings++;
  }
  const budget = s.match(BUDGET)?.[1];
  if (budget) {
    out.budget = budget.trim();
    findings++;
  }
  const knownName = text(contact, 'f', 'fn', 'first_name', 'l', 'ln', 'last_name', 'n', 'name');
  const name = s.match(NAME);
  if (name && !knownName && !NOT_A_NAME.has(name[1].toLowerCase())) {
    out.first_name = name[1];
    if (name[2] && !NOT_A_NAME.has(name[2].toLowerCase())) out.last_name = name[2];
    findings++;
  }
  const company = s.match(COMPANY)?.[1]?.replace(/\s+/g, ' ').trim();
  if (company && company.toLowerCase() !== text(contact, 'o', 'cp', 'company').toLowerCase()) {
    out.company = company;
    findings++;
  }
  if (findings) out.confidence = Math.min(0.98, Math.round((0.82 + 0.05 * findings) * 100) / 100);
  return out;
}
