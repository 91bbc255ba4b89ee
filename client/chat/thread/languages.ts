// Language names for the thread's translation and transcript labels.

const namesCache = new Map<string, Intl.DisplayNames | null>();

/** The English name of a language code ("es" → "Spanish"), in the interface language when possible; the code itself when unknown. */
export function languageName(code: string, uiLang = 'en'): string {
  const c = code.trim();
  if (!c) return '';
  if (!namesCache.has(uiLang)) {
    try {
      namesCache.set(uiLang, new Intl.DisplayNames([uiLang, 'en'], { type: 'language' }));
    } catch {
      namesCache.set(uiLang, null);
    }
  }
  try {
    return namesCache.get(uiLang)?.of(c) ?? c;
  } catch {
    return c;
  }
}

/** Two-letter base of a language tag ("pt-BR" → "pt"). */
export const baseCode = (code: unknown): string => String(code ?? '').split(/[-_]/)[0].trim().toLowerCase();

/**
 * Whether an inbound text is offered for translation: it carries a
 * translation into the user's language (in its `tr` map) that differs from
 * it, or its language (its own, else the conversation's, else the one
 * detected from its text) is known and is not the user's.
 */
export function offersTranslation(carried: string, messageLang: unknown, conversationLang: unknown, userLang: string, detectedLang: unknown = ''): boolean {
  if (carried) return true;
  const known = baseCode(messageLang) || baseCode(conversationLang) || baseCode(detectedLang);
  return !!known && known !== baseCode(userLang);
}
