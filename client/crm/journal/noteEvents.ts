// Adding a journal note from anywhere in the client. Every open journal
// listens for the window event and reloads when the note is about its contact
// or conversation.

import { addNote, type JournalNote, type Outcome } from './requests';

export const NOTE_ADDED_EVENT = 'quillmere-note-added';

export interface NoteAddedDetail {
  contactId: string;
  chatId: string;
  note: JournalNote;
}

/** Posts a note and, when the platform stored it, tells every open journal. */
export async function addContactNote(contactId: string, chatId: string, content: string): Promise<Outcome> {
  const r = await addNote(contactId, chatId, content);
  if (r.ok) {
    const note = (r.answer.note ?? {}) as JournalNote;
    window.dispatchEvent(new CustomEvent<NoteAddedDetail>(NOTE_ADDED_EVENT, { detail: { contactId, chatId, note } }));
  }
  return r;
}

/** Whether an added note concerns a journal showing these ids. */
export function concernsJournal(detail: Partial<NoteAddedDetail> | null | undefined, shown: { contactId: string; chatId: string }): boolean {
  if (!shown.contactId) return true;
  const c = detail?.contactId ?? '';
  const h = detail?.chatId ?? '';
  return (!!c && (c === shown.contactId || c === shown.chatId)) || (!!h && (h === shown.chatId || h === shown.contactId));
}
