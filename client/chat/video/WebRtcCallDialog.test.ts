import { afterEach, describe, expect, it } from 'vitest';
import { defineComponent, h, ref } from 'vue';
import { createPinia } from 'pinia';
import WebRtcCallDialog from './WebRtcCallDialog.vue';
import { FakeBroadcastHub, fakeEnv } from './fakeCall';
import type { CallEndedPayload } from './useWebRtcCall';
import type { SignalMessage } from './signalling';
import { byTestId, mountComponent, notices, settle, unmountAll } from '../../tests/unit/mountComponent';

const ROOM = 'meet-abc123-lq2x9k';

function mountCall(refuse?: Error) {
  const hub = new FakeBroadcastHub();
  const media = fakeEnv(hub, 'agent');
  if (refuse) media.refuse.next = refuse;
  const open = ref(true);
  const ended: CallEndedPayload[] = [];
  const Host = defineComponent(() => () =>
    h(WebRtcCallDialog, {
      modelValue: open.value,
      'onUpdate:modelValue': (v: boolean) => (open.value = v),
      onCallEnded: (p: CallEndedPayload) => ended.push(p),
      roomId: ROOM,
      userName: 'Agent Ann',
      remoteName: '<b>olivia</b>',
      env: media.env,
    }),
  );
  mountComponent(Host, createPinia());
  const customer = hub.channel(`quillmere_meet_${ROOM}`);
  const heard: SignalMessage[] = [];
  customer.onmessage = (ev) => heard.push(ev.data as SignalMessage);
  return { open, ended, media, heard, say: (m: Partial<SignalMessage>) => customer.postMessage({ id: String(Math.random()), from: 'guest', ...m }) };
}

afterEach(unmountAll);

describe('the call screen', () => {
  it('ending reports the call once, closes, and tells the other side', async () => {
    const { open, ended, heard } = mountCall();
    await settle();
    expect(byTestId('video-status')?.textContent).toContain('Waiting to connect...');
    // The name is shown as text; the avatar takes its first character.
    expect(byTestId('video-remote-name')?.textContent).toBe('<b>olivia</b>');
    byTestId('video-end')!.click();
    await settle();
    expect(ended).toEqual([{ duration: 0, durationFormatted: '00:00', roomId: ROOM }]);
    expect(open.value).toBe(false);
    expect(heard.map((m) => m.type)).toEqual(['join', 'hangup']);
    unmountAll();
    await settle();
    expect(ended).toHaveLength(1);
  });

  it('the other side hanging up closes the screen and reports the call once', async () => {
    const { open, ended, media, say, heard } = mountCall();
    await settle();
    say({ type: 'join', sender: 'Olivia' });
    await settle();
    media.peers[0].channels[0].open();
    await settle();
    expect(byTestId('video-status')?.textContent).toContain('Connected (00:00)');
    say({ type: 'hangup', sender: 'Olivia' });
    await settle();
    expect(open.value).toBe(false);
    expect(ended).toHaveLength(1);
    expect(heard.filter((m) => m.type === 'hangup')).toEqual([]);
  });

  it('refused media shows why and keeps the screen waiting', async () => {
    const { open, ended } = mountCall(new Error('Permission denied'));
    await settle();
    expect(notices()).toContain('Unable to start call: Permission denied');
    expect(open.value).toBe(true);
    expect(ended).toEqual([]);
  });
});
