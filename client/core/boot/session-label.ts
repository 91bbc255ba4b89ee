// The session label: when this browser profile first started the client.
// Stored reversed under "s"; removed by every sign-out.

export const SESSION_LABEL_KEY = 's';

const reverse = (s: string) => [...s].reverse().join('');

/** The readable label, created and stored on first use. */
export function sessionLabel(now: Date = new Date()): string {
  try {
    const stored = localStorage.getItem(SESSION_LABEL_KEY);
    if (stored) return reverse(stored);
  } catch {
    /* storage unavailable: a label for this page life only */
  }
  const label = 'session ' + now.toLocaleString();
  try {
    localStorage.setItem(SESSION_LABEL_KEY, reverse(label));
  } catch {
    /* see above */
  }
  return label;
}
