// Links inside message text that the client follows itself: voice-agent
// studio links ("/channels?…"). With a call id they open the call's transcript.

export type LinkAction =
  | { kind: 'call'; callId: string; vaChan: string; path: string }
  | { kind: 'route'; path: string };

const AGENT_LINK = '/channels?va_chan=';

/** What a click on a link in a message does in the client, or null to leave it to the browser. */
export function linkAction(href: string | null | undefined): LinkAction | null {
  if (!href) return null;
  if (!href.startsWith('/channels?') && !href.includes(AGENT_LINK)) return null;
  let url: URL;
  try {
    url = new URL(href, 'http://client.invalid');
  } catch {
    return null;
  }
  // Only the path and query matter: the link is followed inside the client.
  const path = url.pathname + url.search;
  const callId = url.searchParams.get('call_id') ?? '';
  if (callId) return { kind: 'call', callId, vaChan: url.searchParams.get('va_chan') ?? '', path };
  return { kind: 'route', path };
}

/** Clicks with a modifier key keep the browser's own meaning (new tab, download, …). */
export const hasModifier = (e: MouseEvent): boolean => e.ctrlKey || e.metaKey || e.shiftKey || e.altKey;
