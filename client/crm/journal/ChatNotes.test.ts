import { afterEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { fakeFetch } from '../../core/stores/fake-fetch';
import { byTestId, mountComponent, notified, settle, unmountAll } from '../../tests/unit/mountComponent';
import ChatNotes from './ChatNotes.vue';
import { NOTE_ADDED_EVENT } from './noteEvents';

const K = '683972005c75ab2b4176c22a';
const long = 'x'.repeat(401);

function platform() {
  return fakeFetch({
    '/proc/notes?a=list': {
      ok: true,
      current_user: { id: 'me', name: 'Aggie Brennan', is_admin_or_manager: false },
      notes: [
        { id: 1, content: long, author_id: 'me', author_name: 'Aggie Brennan', created_at: '2026-01-01 10:00:00' },
        { id: 2, content: 'Theirs **bold**', author_id: 'u2', author_name: 'Theo', created_at: '2026-01-02 10:00:00' },
      ],
    },
  });
}

function mount(props: Record<string, unknown>) {
  const pinia = createPinia();
  setActivePinia(pinia);
  return mountComponent(ChatNotes, pinia, props);
}

afterEach(() => {
  unmountAll();
  vi.unstubAllGlobals();
});

describe('the journal', () => {
  it('cuts long notes, marks others read-only, and renders Markdown', async () => {
    platform();
    mount({ contactId: K });
    await settle();
    // The list draws the notes in view once it has measured itself.
    await vi.waitFor(() => expect(byTestId('journal-note-2')).not.toBeNull());
    const own = byTestId('journal-note-1')!;
    const other = byTestId('journal-note-2')!;
    expect(byTestId('note-content', own)!.textContent!.trim()).toBe(`${'x'.repeat(400)}...`);
    expect(byTestId('note-more', own)!.textContent).toContain('Show more (401 chars)');
    expect(byTestId('note-edit', own)).not.toBeNull();
    expect(byTestId('note-edit', other)).toBeNull();
    expect(byTestId('note-readonly', other)).not.toBeNull();
    // Script-carrying Markdown is checked in a real browser (the end-to-end journal test): the sanitiser needs one.
    expect(other.querySelector('strong')?.textContent).toBe('bold');
    // Newest first by default.
    expect([...document.querySelectorAll('[data-testid^="journal-note-"]')].map((e) => e.getAttribute('data-testid'))).toEqual(['journal-note-2', 'journal-note-1']);
  });

  it('reloads on a note added for its contact only, and stops listening once gone', async () => {
    const net = platform();
    mount({ contactId: K, chatId: 'c1' });
    await settle();
    const lists = () => net.callsTo('/proc/notes?a=list').length;
    expect(lists()).toBe(1);
    const raise = (contactId: string, chatId = '') => window.dispatchEvent(new CustomEvent(NOTE_ADDED_EVENT, { detail: { contactId, chatId, note: {} } }));
    raise('5f0000000000000000000009', 'c9');
    await settle();
    expect(lists()).toBe(1);
    raise(K);
    await settle();
    expect(lists()).toBe(2);
    unmountAll();
    raise(K);
    await settle();
    expect(lists()).toBe(2);
  });

  it('asks the list with the contact, the conversation and the oldest-first order', async () => {
    const net = platform();
    mount({ chat: { id: 'c1', x: K }, reverseOrder: true });
    await settle();
    expect(net.callsTo('/proc/notes?a=list')[0]!.url).toBe(`/proc/notes?a=list&contact_id=${K}&chat_id=c1&order=asc`);
  });

  it('keeps the draft when posting is refused and says why', async () => {
    const net = fakeFetch({
      '/proc/notes?a=list': { ok: true, notes: [], current_user: { id: 'me' } },
      '/proc/notes': { ok: false, error: 'Journal is read-only' },
    });
    mount({ contactId: K });
    await settle();
    (byTestId('notes-new') as HTMLElement).click();
    await settle();
    const box = document.querySelector<HTMLTextAreaElement>('[data-testid="notes-draft"] textarea, textarea[data-testid="notes-draft"]')!;
    box.value = 'Call back Friday';
    box.dispatchEvent(new Event('input'));
    await settle();
    box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', ctrlKey: true, bubbles: true }));
    await settle();
    const posts = net.calls.filter((c) => c.init.method === 'POST');
    expect(posts).toHaveLength(1);
    expect(JSON.parse(String(posts[0]!.init.body))).toEqual({ action: 'add', contact_id: K, chat_id: '', content: 'Call back Friday' });
    expect(notified.at(-1)).toMatchObject({ type: 'negative', message: 'Journal is read-only' });
    expect(box.value).toBe('Call back Friday');
  });

  describe('summarises one note through the assistant', () => {
    const NOTE = 'Promised a **refund** by Friday if the part is late.';
    const journal = { ok: true, current_user: { id: 'me' }, notes: [{ id: 7, content: NOTE, author_id: 'u2', author_name: 'Theo', created_at: '2026-01-02 10:00:00' }] };

    it.each([
      ['an answer', { ok: true, result: { reply: '- Refund **by Friday** if late' } }, 'Refund by Friday if late', null],
      ['an answer as text', { ok: true, result: 'Refund promised' }, 'Refund promised', null],
      ['an empty answer', { ok: true, result: { reply: '  ' } }, null, 'Could not generate summary for this note.'],
      ['a refusal', { ok: false, error: 'The assistant is busy' }, null, 'Could not generate summary for this note.'],
      ['a network failure', new TypeError('Failed to fetch'), null, 'Could not generate summary for this note.'],
    ])('%s', async (_, answer, shown, notice) => {
      const net = fakeFetch({ '/proc/notes?a=list': journal, '/proc2/ai': answer });
      mount({ contactId: K });
      await settle();
      await vi.waitFor(() => expect(byTestId('journal-note-7')).not.toBeNull());
      const card = byTestId('journal-note-7')!;
      byTestId('note-summarize', card)!.click();
      await settle();
      const body = JSON.parse(String(net.callsTo('/proc2/ai')[0]!.init.body));
      expect(body).toMatchObject({
        action: 'generic',
        prompt:
          'Please summarize the following customer journal note into 1-2 concise, high-impact bullet points highlighting the main key takeaway or promise:' +
          `\n\n---\n${NOTE}\n---`,
        system_prompt: 'You are a concise executive CRM assistant. Summarize individual customer notes clearly and accurately.',
      });
      const summary = byTestId('note-summary', byTestId('journal-note-7')!);
      if (shown) {
        expect(summary!.textContent).toContain('AI Note Summary');
        expect(byTestId('note-summary-text', summary!)!.textContent!.trim()).toBe(shown);
        expect(notified.filter((n) => n.type === 'negative')).toEqual([]);
      } else {
        expect(summary).toBeNull();
        expect(notified.at(-1)).toMatchObject({ type: 'negative', message: notice });
      }
    });

    it('copies the summary', async () => {
      fakeFetch({ '/proc/notes?a=list': journal, '/proc2/ai': { ok: true, result: 'Refund promised' } });
      const writeText = vi.fn(async () => undefined);
      vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } });
      mount({ contactId: K });
      await settle();
      await vi.waitFor(() => expect(byTestId('journal-note-7')).not.toBeNull());
      byTestId('note-summarize', byTestId('journal-note-7')!)!.click();
      await settle();
      byTestId('note-summary-copy')!.click();
      await settle();
      expect(writeText).toHaveBeenCalledWith('Refund promised');
      expect(notified.at(-1)).toMatchObject({ type: 'positive', message: 'Copied to clipboard!' });
    });
  });
});
