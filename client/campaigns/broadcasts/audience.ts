// The contacts the audience analysis looks at.

const ACCEPT = { Accept: 'application/json' };

/** The audience contacts (`data` of the contact-form read); [] when unreadable. */
export async function readAudience(now: () => number = Date.now): Promise<Record<string, unknown>[]> {
  try {
    const res = await fetch('/proc2/contacts?a=cfr&_t=' + now(), { headers: ACCEPT, cache: 'no-store' });
    if (!res.ok) return [];
    const body = JSON.parse(await res.text()) as { data?: unknown };
    const list = body && typeof body === 'object' && Array.isArray(body.data) ? body.data : [];
    return list.filter((c): c is Record<string, unknown> => !!c && typeof c === 'object' && !Array.isArray(c));
  } catch {
    return [];
  }
}
