// The chat page's side of an instant video call: starting one from the open
// conversation (room, invitation in the composer, call screen) and writing
// the finished call's line on the conversation's contact, after the note
// that is there.

import { ref } from 'vue';
import type { ConversationRow } from '../types';
import { appendedNote, callLine, customerName, inviteLink, newRoomId, withInvitation } from './meetLinks';
import { MEET_LINK_ORIGIN } from './config';
import type { CallEndedPayload } from './useWebRtcCall';

export interface ChatVideoDeps {
  row(): ConversationRow | null | undefined;
  /** The composer's text now, and a way to set it; null while no composer is shown. */
  composer(): { currentText(): string; onInsertAiReply(text: string, replace?: boolean): void } | null;
  agentName(): string;
  /** The contact's note (`nt`) now: '' when it has none, null when it could not be read. */
  readNote(row: ConversationRow, contactId: string): Promise<string | null>;
  writeNote(contactId: string, value: string): Promise<unknown>;
  notify(opts: { type: string; message: string; icon?: string; timeout?: number }): void;
  t(text: string): string;
  linkOrigin?: string;
  newRoom?: () => string;
}

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');

export function useChatVideoCall(deps: ChatVideoDeps) {
  const showWebRtcModal = ref(false);
  const webRtcRoomId = ref('');
  const webRtcIsVideo = ref(true);
  const webRtcUserName = ref('Agent');
  const webRtcRemoteName = ref('Customer');
  // The conversation the call was started from: the agent may open another during the call.
  let callRow: ConversationRow | null = null;

  function startWebRtcCall(isVideo = true): void {
    const row = deps.row();
    if (!row) return;
    callRow = row;
    const remote = customerName(row);
    const room = (deps.newRoom ?? newRoomId)();
    const link = inviteLink(deps.linkOrigin ?? MEET_LINK_ORIGIN, room, remote);
    const composer = deps.composer();
    if (composer) composer.onInsertAiReply(withInvitation(composer.currentText(), link, deps.t('Click here to join a secure 1-on-1 video call with our team: ')), true);
    webRtcRoomId.value = room;
    webRtcIsVideo.value = isVideo;
    webRtcUserName.value = deps.agentName() || 'Agent';
    webRtcRemoteName.value = remote;
    showWebRtcModal.value = true;
  }

  async function handleWebRtcCallEnded(payload: CallEndedPayload): Promise<void> {
    const row = callRow;
    callRow = null;
    if (!payload || !payload.duration) return;
    const line = callLine(payload.durationFormatted);
    deps.notify({ type: 'info', message: line, icon: 'call_end', timeout: 2500 });
    const contactId = text(row?.x);
    if (!row || !contactId) return;
    try {
      const current = await deps.readNote(row, contactId);
      // Unknown note: writing the line alone would replace what the contact has.
      if (current === null) {
        console.warn('[WebRTC] the contact note could not be read; the call line was not written');
        return;
      }
      await deps.writeNote(contactId, appendedNote(current, line));
    } catch (e) {
      console.warn('[WebRTC] writing the call line failed:', e);
    }
  }

  return { showWebRtcModal, webRtcRoomId, webRtcIsVideo, webRtcUserName, webRtcRemoteName, startWebRtcCall, handleWebRtcCallEnded };
}
