// Carrier compliance check of an outgoing text: prohibited content, vulgar
// words, spam phrases and shouting, in that order (the first rule that finds
// something sets the status). The check warns; it never blocks sending.

export type ComplianceSeverity = 'safe' | 'warning' | 'violation';
export type ComplianceCategory = 'shaft' | 'vulgar' | 'spam' | 'caps' | '';

export interface ComplianceStatus {
  isClean: boolean;
  severity: ComplianceSeverity;
  flaggedTerms: string[];
  ruleCategory: ComplianceCategory;
  recommendation: string;
}

export const SHAFT_TERMS: readonly string[] = [
  'vape', 'vaping', 'e-cig', 'ecig', 'tobacco', 'cigarette', 'cigar', 'cannabis', 'weed', 'marijuana', 'thc', 'cbd',
  'dispensary', 'kush', 'liquor', 'bourbon', 'vodka', 'whiskey', 'tequila', 'happy hour free drinks', 'firearm',
  'handgun', 'ammo', 'ammunition', 'pistol', 'rifle', 'weapon', 'adult content', 'escort', 'nude', 'porn',
];

/** Vulgar words and the word "Auto-Fix" puts in their place. */
export const VULGAR_REPLACEMENTS: Readonly<Record<string, string>> = {
  damn: 'darn',
  hell: 'heck',
  crap: 'issue',
  asshole: 'individual',
  bitch: 'complain',
  bastard: 'problem',
  bullshit: 'mistake',
  fuck: 'mess',
  shit: 'trouble',
};
export const VULGAR_TERMS: readonly string[] = ['damn', 'hell', 'crap', 'asshole', 'bitch', 'bastard', 'bullshit', 'fuck', 'shit'];

export const SPAM_PHRASES: readonly string[] = [
  '100% free cash', 'wire money immediately', 'unsecured loan guaranteed', 'crypto giveaway', 'free crypto',
  'act now or lose account', 'social security suspended', 'claim your lottery prize',
];

export const CAPS_MIN_LETTERS = 25;
export const CAPS_MAX_SHARE = 0.65;

const CLEAN: ComplianceStatus = { isClean: true, severity: 'safe', flaggedTerms: [], ruleCategory: '', recommendation: '' };

const escape = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
/** A whole-word, case-insensitive pattern: no letter, digit or "_" right before or after. */
const wholeWord = (term: string, flags = 'i') => new RegExp(`(?<![\\p{L}\\p{N}_])${escape(term)}(?![\\p{L}\\p{N}_])`, `u${flags}`);

const SHAFT_PATTERNS = SHAFT_TERMS.map((t) => [t, wholeWord(t)] as const);
const VULGAR_PATTERNS = VULGAR_TERMS.map((t) => [t, wholeWord(t)] as const);

/** True when the text has at least 25 letters A-Z/a-z and more than 65% of them are capitals. */
export function isShouting(text: string): boolean {
  const letters = text.match(/[A-Za-z]/g) ?? [];
  if (letters.length < CAPS_MIN_LETTERS) return false;
  const capitals = letters.filter((c) => c >= 'A' && c <= 'Z').length;
  return capitals / letters.length > CAPS_MAX_SHARE;
}

interface Rule {
  category: Exclude<ComplianceCategory, ''>;
  severity: Exclude<ComplianceSeverity, 'safe'>;
  /** The terms of the rule found in the text, in list order. */
  find(text: string): string[];
  recommend(first: string): string;
}

const RULES: readonly Rule[] = [
  {
    category: 'shaft',
    severity: 'violation',
    find: (text) => SHAFT_PATTERNS.filter(([, re]) => re.test(text)).map(([t]) => t),
    recommend: (t) => `Prohibited carrier SHAFT term '${t}' detected. Cellular carriers (AT&T, Verizon, T-Mobile) block messages containing this content.`,
  },
  {
    category: 'vulgar',
    severity: 'warning',
    find: (text) => VULGAR_PATTERNS.filter(([, re]) => re.test(text)).map(([t]) => t),
    recommend: (t) => `Sensitive or unprofessional word '${t}' detected. Consider revising before sending to customers.`,
  },
  {
    category: 'spam',
    severity: 'warning',
    find: (text) => SPAM_PHRASES.filter((p) => text.toLowerCase().includes(p)),
    recommend: (t) => `High-risk marketing trigger '${t}' may cause carrier spam filtering.`,
  },
  {
    category: 'caps',
    severity: 'warning',
    find: (text) => (isShouting(text) ? ['ALL_CAPS'] : []),
    recommend: () => 'Excessive uppercase text detected. Messages with heavy caps are frequently flagged as spam by mobile carriers.',
  },
];

export function checkCompliance(text: string): ComplianceStatus {
  if (!text.trim()) return CLEAN;
  for (const rule of RULES) {
    const found = rule.find(text);
    if (found.length) {
      return { isClean: false, severity: rule.severity, flaggedTerms: found, ruleCategory: rule.category, recommendation: rule.recommend(found[0]) };
    }
  }
  return CLEAN;
}

/** Lower case with a capital at the start and after each full stop (blanks allowed between). */
export function sentenceCase(text: string): string {
  return text
    .toLowerCase()
    .replace(/^([^\p{L}]*)(\p{L})/u, (_, lead: string, letter: string) => lead + letter.toUpperCase())
    .replace(/\.(\s*)(\p{L})/gu, (_, gap: string, letter: string) => `.${gap}${letter.toUpperCase()}`);
}

/** The replacement written the way the replaced word was: all capitals, a capital first, or lower case. */
function inCaseOf(found: string, replacement: string): string {
  if (found.length > 1 && found === found.toUpperCase()) return replacement.toUpperCase();
  if (found[0] === found[0].toUpperCase()) return replacement[0].toUpperCase() + replacement.slice(1);
  return replacement;
}

/**
 * "Auto-Fix": vulgar words replaced by milder ones (whole words, any case),
 * then shouting turned into sentence case. Prohibited terms and spam phrases
 * are left for the agent to rewrite.
 */
export function autoFixCompliance(text: string): string {
  let out = text;
  for (const term of VULGAR_TERMS) out = out.replace(wholeWord(term, 'gi'), (found) => inCaseOf(found, VULGAR_REPLACEMENTS[term]));
  return isShouting(out) ? sentenceCase(out) : out;
}
