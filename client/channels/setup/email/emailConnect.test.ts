import { describe, expect, it, vi } from 'vitest';
import { connectImap, connectRelay, openMailboxPopup, type EmailConnectEnv } from './emailConnect';
import { emptyImapForm, emptyRelayForm } from './emailRules';

function fakeEnv(answer: () => Promise<Response>) {
  const events: string[] = [];
  const panels: unknown[] = [];
  const env: EmailConnectEnv = {
    fetch: vi.fn(answer) as unknown as typeof fetch,
    t: (s) => s,
    notify: (kind, message) => events.push(`${kind}: ${message}`),
    persistent: (message) => {
      events.push(`persistent: ${message}`);
      return () => events.push('dismissed');
    },
    showPanel: (p) => panels.push(p),
    openWindow: vi.fn(() => ({}) as Window),
  };
  return { env, events, panels };
}

const json = (v: unknown) => async () => new Response(JSON.stringify(v));
const imapForm = { ...emptyImapForm(), imapHost: 'imap.x', imapUser: 'u@x', imapPass: 'pw' };
const relayForm = { ...emptyRelayForm(), host: 'smtp.x', fromEmail: 'a@x' };

describe('IMAP outcomes', () => {
  it.each([
    ['ok', json({ ok: true }), 'connected', 'positive: IMAP/SMTP Mailbox connected successfully!', null],
    ['refused', json({ ok: false, err: 'AUTH failed' }), 'refused', 'negative: Error connecting IMAP/SMTP channel: AUTH failed', { title: 'IMAP/SMTP Connection Failed', details: 'AUTH failed' }],
    ['HTML answer', async () => new Response('<html>502</html>'), 'refused', 'negative: Error connecting IMAP/SMTP channel: Please check your server host, port, and credentials.', { title: 'IMAP/SMTP Connection Failed' }],
    ['no ok field', json({ id: 'x' }), 'refused', 'negative: Error connecting IMAP/SMTP channel: Please check your server host, port, and credentials.', { title: 'IMAP/SMTP Connection Failed' }],
    ['network', () => Promise.reject(new TypeError('Failed to fetch')), 'failed', 'negative: Network or server error connecting IMAP/SMTP. Please try again.', { title: 'IMAP/SMTP Connection Error', details: 'Failed to fetch' }],
  ])('%s', async (_name, answer, outcome, notice, panel) => {
    const { env, events, panels } = fakeEnv(answer);
    expect(await connectImap(env, imapForm, 'g1')).toBe(outcome);
    expect(events).toEqual([notice]);
    if (panel) expect(panels).toEqual([expect.objectContaining(panel)]);
    else expect(panels).toEqual([]);
  });

  it('a failed check sends nothing', async () => {
    const { env, events } = fakeEnv(json({ ok: true }));
    expect(await connectImap(env, { ...imapForm, smtpPort: '25' }, 'g1')).toBe('invalid');
    expect(env.fetch).not.toHaveBeenCalled();
    expect(events).toEqual(['warning: Port 25 is blocked by ISPs and not supported. Please use port 587, 465, or 2525.']);
  });
});

describe('relay outcomes: the validation notice goes on every outcome', () => {
  it.each([
    ['ok', json({ ok: true }), 'connected', 'positive: SMTP verified and connected! Test message was accepted by deliverability-check@quillmere.io.'],
    ['refused', json({ ok: false, err: 'ENOTFOUND' }), 'refused', 'negative: Error connecting SMTP channel: ENOTFOUND'],
    ['network', () => Promise.reject(new TypeError('x')), 'failed', 'negative: Network or server error validating SMTP channel. Please try again.'],
  ])('%s', async (_name, answer, outcome, notice) => {
    const { env, events } = fakeEnv(answer);
    expect(await connectRelay(env, relayForm, 'g1')).toBe(outcome);
    expect(events).toEqual(['persistent: Validating SMTP server and sending test email to deliverability-check@quillmere.io... Please wait.', 'dismissed', notice]);
    const [, init] = (env.fetch as unknown as ReturnType<typeof vi.fn>).mock.calls[0] as [string, RequestInit];
    expect(init.method).toBe('POST');
    expect((init.headers as Record<string, string>)['Content-Type']).toBe('application/x-www-form-urlencoded');
  });
});

describe('sign-in pop-ups', () => {
  it('open by name with the features, and say so when blocked', () => {
    const { env, events } = fakeEnv(json({}));
    expect(openMailboxPopup(env, 'o365', 'g 1')).toBe(true);
    expect(env.openWindow).toHaveBeenCalledWith('/proc/chan?a=o365oauth&g=g%201', 'o365Login', 'location=0,status=0,width=800,height=700');
    env.openWindow = () => null;
    expect(openMailboxPopup(env, 'gmail', 'g1')).toBe(false);
    expect(events).toEqual(['negative: The sign-in window could not be opened. Please allow pop-ups for Quillmere and try again.']);
  });
});
