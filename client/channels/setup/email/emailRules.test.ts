import { describe, expect, it } from 'vitest';
import {
  PORT_25_BLOCKED,
  applyImapPreset,
  applyRelayPreset,
  completeImapUser,
  emptyImapForm,
  emptyRelayForm,
  googleAuthAddress,
  imapAddress,
  imapProblem,
  relayBody,
  relayProblem,
  type ImapForm,
} from './emailRules';

const imap = (over: Partial<ImapForm> = {}): ImapForm => ({ ...emptyImapForm(), ...over });

describe('IMAP user completion', () => {
  it.each([
    ['ann@yahoo.com', 'imap.mail.yahoo.com', 'smtp.mail.yahoo.com'],
    ['ann@ymail.com', 'imap.mail.yahoo.com', 'smtp.mail.yahoo.com'],
    ['ann@zoho.com', 'imap.zoho.com', 'smtp.zoho.com'],
    ['ann@fastmail.com', 'imap.fastmail.com', 'smtp.fastmail.com'],
    ['  Ann@ICloud.com ', 'imap.mail.me.com', 'smtp.mail.me.com'],
    ['ann@me.com', 'imap.mail.me.com', 'smtp.mail.me.com'],
  ])('%s picks its provider hosts and fills the SMTP user and the name', (user, imapHost, smtpHost) => {
    const out = completeImapUser(imap({ imapUser: user, imapPort: '', smtpPort: '2525' }));
    expect(out).toMatchObject({ imapUser: user.trim(), imapHost, imapPort: '993', smtpHost, smtpPort: '587', smtpUser: user.trim(), name: user.trim() });
  });

  it('leaves hosts, SMTP user and name alone for an unknown domain or when already set', () => {
    const out = completeImapUser(imap({ imapUser: 'ann@harbourpine.example', imapHost: 'mx.h', smtpUser: 'other', name: 'Mine' }));
    expect(out).toMatchObject({ imapHost: 'mx.h', smtpHost: '', smtpUser: 'other', name: 'Mine' });
  });

  it.each([
    ['ops@shop.example', 'mail.shop.example'],
    ['ops', 'mail.yourdomain.com'],
    ['', 'mail.yourdomain.com'],
  ])('cPanel with user %j sets both hosts to %s', (user, host) => {
    expect(applyImapPreset(imap({ imapUser: user }), 'cpanel')).toMatchObject({ imapHost: host, smtpHost: host, imapPort: '993', smtpPort: '587' });
  });
});

describe('relay presets', () => {
  it('set host, 587 and tls; SendGrid also its user name', () => {
    const base = { ...emptyRelayForm(), port: '465', enc: 'ssl' as const, user: 'me' };
    expect(applyRelayPreset(base, 'sendgrid')).toMatchObject({ host: 'smtp.sendgrid.net', port: '587', enc: 'tls', user: 'apikey' });
    expect(applyRelayPreset(base, 'postmark')).toMatchObject({ host: 'smtp.postmarkapp.com', port: '587', enc: 'tls', user: 'me' });
  });
});

describe('checks before any request, in order', () => {
  const full = imap({ imapHost: 'h', imapUser: 'u', imapPass: 'p' });
  it.each([
    [imap({ imapUser: 'u', imapPass: 'p', smtpPort: '25' }), '', 'Please enter IMAP server host, username, and password'],
    [imap({ imapHost: 'h', imapUser: 'u', smtpPort: '25' }), 'g', 'Please enter IMAP server host, username, and password'],
    [{ ...full, smtpPort: '25' }, '', 'Please select a Team Inbox'],
    [{ ...full, smtpPort: ' 25 ' }, 'g', PORT_25_BLOCKED],
    [{ ...full, smtpPort: '2525' }, 'g', null],
  ])('IMAP case %#', (form, inbox, problem) => expect(imapProblem(form, inbox)).toBe(problem));

  const relay = { ...emptyRelayForm(), host: 'smtp.x', fromEmail: 'a@x' };
  it.each([
    [{ ...relay, host: ' ', port: '25' }, 'g', 'Please enter the SMTP Hostname / Relay'],
    [{ ...relay, fromEmail: '', port: '25' }, '', 'Please enter a Default From Email address before saving'],
    [{ ...relay, port: '25' }, '', 'Please select a Team Inbox'],
    [{ ...relay, port: '25' }, 'g', PORT_25_BLOCKED],
    [{ ...relay, port: '2525' }, 'g', null],
  ])('relay case %#', (form, inbox, problem) => expect(relayProblem(form, inbox)).toBe(problem));
});

describe('requests', () => {
  it('the IMAP query encodes every value, keeps passwords whole, and defaults ports and name', () => {
    const address = imapAddress(imap({ imapHost: 'imap.x', imapPort: '', imapUser: ' ann@x.example ', imapPass: 'p@ss&word=1', smtpPort: ' ', smtpPass: 'a b+c', fr: 'Hi & bye' }), 'g 1');
    expect(address.startsWith('/proc/chan?a=imapadd&imap_host=')).toBe(true);
    const q = new URLSearchParams(address.split('?')[1]);
    expect(Object.fromEntries(q)).toEqual({
      a: 'imapadd', imap_host: 'imap.x', imap_port: '993', imap_user: 'ann@x.example', imap_pass: 'p@ss&word=1',
      smtp_host: '', smtp_port: '587', smtp_user: '', smtp_pass: 'a b+c', n: 'ann@x.example', g: 'g 1', fr: 'Hi & bye',
    });
    // Spaces are %20, never "+", so the platform reads the password as typed.
    expect(address).toContain('smtp_pass=a%20b%2Bc');
  });

  it.each([
    [{ fromEmail: 'news@x.example', name: '' }, 'SMTP Broadcast - news@x.example'],
    [{ fromEmail: '', name: '' }, 'SMTP Broadcast - smtp.x'],
    [{ fromEmail: 'news@x.example', name: 'Mine' }, 'Mine'],
  ])('the relay body with %j is named %s', (over, n) => {
    const body = relayBody({ ...emptyRelayForm(), host: ' smtp.x ', port: '', pass: 'p@ss&word=1', ...over }, 'g1');
    expect(Object.fromEntries(body)).toMatchObject({ a: 'smtpbcadd', smtp_host: 'smtp.x', smtp_port: '587', smtp_enc: 'tls', smtp_pass: 'p@ss&word=1', n, g: 'g1' });
    expect(new URLSearchParams(body.toString()).get('smtp_pass')).toBe('p@ss&word=1');
  });

  it("Google's address carries the scopes, offline access, consent and the platform's redirect", () => {
    const url = new URL(googleAuthAddress('https://accounts.example/auth', 'cid-1', 'https://live.example'));
    expect(url.origin + url.pathname).toBe('https://accounts.example/auth');
    expect(Object.fromEntries(url.searchParams)).toEqual({
      client_id: 'cid-1',
      redirect_uri: 'https://live.example/proc/gmail',
      response_type: 'code',
      scope: 'openid email profile https://mail.google.com/',
      access_type: 'offline',
      prompt: 'consent',
    });
  });
});
