import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createApp, h } from 'vue';
import { Notify, Quasar } from 'quasar';
import { createMemoryHistory, createRouter, RouterView } from 'vue-router';
import VideoRoomGuestPage from '../VideoRoomGuestPage.vue';
import { FakePeer, FakeStream, FakeTrack } from './fakeCall';
import { byTestId, settle } from '../../tests/unit/mountComponent';

// The page runs the real engine over the browser's interfaces, replaced here by fakes.
let asked: MediaStreamConstraints[];
let streams: FakeStream[];
let peers: FakePeer[];

beforeEach(() => {
  asked = [];
  streams = [];
  peers = [];
  vi.stubGlobal('navigator', {
    ...navigator,
    mediaDevices: {
      async getUserMedia(c: MediaStreamConstraints) {
        asked.push(c);
        const s = new FakeStream([...(c.audio ? [new FakeTrack('audio')] : []), ...(c.video ? [new FakeTrack('video')] : [])]);
        streams.push(s);
        return s;
      },
    },
  });
  vi.stubGlobal(
    'RTCPeerConnection',
    class extends FakePeer {
      constructor(cfg: RTCConfiguration) {
        super(cfg);
        peers.push(this);
      }
    },
  );
  // No relay in this test: the room's broadcast channel is enough.
  vi.stubGlobal('WebSocket', undefined);
});

let unmount: () => void = () => undefined;
afterEach(() => {
  unmount();
  vi.unstubAllGlobals();
  document.body.innerHTML = '';
});

async function openPage(path: string) {
  const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/meet/:roomId', component: VideoRoomGuestPage }] });
  await router.push(path);
  const el = document.createElement('div');
  document.body.appendChild(el);
  const app = createApp({ render: () => h(RouterView) });
  app.use(Quasar, { plugins: { Notify } });
  app.use(router);
  app.config.globalProperties.$w = (s: unknown) => String(s);
  app.mount(el);
  unmount = () => app.unmount();
  await settle();
  return router;
}

const stopped = (s: FakeStream) => s.tracks.every((t) => t.stopped);

describe('the guest room page', () => {
  it('reads room and name from the link, shows markup in the name as text', async () => {
    await openPage('/meet/meet-abc123-x?name=%3Cb%3EAnn%3C%2Fb%3E');
    expect(byTestId('meet-room')?.textContent).toBe('Room: meet-abc123-x');
    expect(byTestId('meet-name')).toHaveProperty('value', '<b>Ann</b>');
    expect(document.querySelector('b')).toBeNull();
  });

  it('releases the lobby preview on joining, and joins the way the lobby buttons were left', async () => {
    await openPage('/meet/meet-abc123-x?name=Ann');
    const preview = streams[0];
    expect(preview.tracks.map((t) => t.kind)).toEqual(['audio', 'video']);
    byTestId('meet-lobby-mic')!.click();
    byTestId('meet-lobby-camera')!.click();
    await settle();
    expect(preview.tracks.map((t) => t.enabled)).toEqual([false, false]);

    byTestId('meet-join')!.click();
    await settle();
    expect(stopped(preview)).toBe(true);
    expect(byTestId('meet-in-call')).not.toBeNull();
    // Camera off in the lobby: joined without video; microphone off: joined muted.
    expect(asked[1]).toMatchObject({ video: false });
    const own = streams[1];
    expect(own.getAudioTracks()[0].enabled).toBe(false);
    expect(byTestId('meet-mic')?.getAttribute('aria-pressed')).toBe('true');
    expect(peers).toHaveLength(1);

    byTestId('meet-hangup')!.click();
    await settle();
    expect(stopped(own)).toBe(true);
    expect(peers[0].closed).toBe(true);
    expect(byTestId('meet-ended')?.textContent).toContain('Call Completed');
    byTestId('meet-rejoin')!.click();
    await settle();
    expect(byTestId('meet-lobby')).not.toBeNull();
    expect(streams).toHaveLength(3);
  });

  it('leaving the page releases the preview', async () => {
    await openPage('/meet/meet-abc123-x');
    expect(byTestId('meet-name')).toHaveProperty('value', 'Guest');
    unmount();
    unmount = () => undefined;
    expect(stopped(streams[0])).toBe(true);
  });
});
