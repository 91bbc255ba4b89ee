import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { base64UrlToBytes } from './keys';
import {
  BACKEND_FAILED,
  NO_VAPID_KEY,
  NOT_GRANTED,
  NOT_SUPPORTED,
  PUSH_SERVICE_FAILED,
  REPAIRED,
  createStaffPushService,
  routeOfTarget,
  type PushEnv,
  type StaffPushService,
} from './service';
import { PUBLIC_KEY, fakeBrowser } from './testBrowser';

let service: StaffPushService | null = null;
const start = (env: PushEnv) => (service = createStaffPushService(env));
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

afterEach(() => {
  service?.dispose();
  service = null;
  vi.useRealTimers();
  vi.restoreAllMocks();
  localStorage.clear();
});

describe('subscribing', () => {
  it('registers the subscription with the platform, replacing the one the browser had', async () => {
    const b = fakeBrowser();
    const old = b.existing('https://push.example.test/send/old');
    const s = start(b.env);
    await expect(s.subscribe()).resolves.toBe(true);
    expect(old.unsubscribe).toHaveBeenCalled();
    const options = b.pushManager.subscribe.mock.calls[0][0];
    expect(options.userVisibleOnly).toBe(true);
    expect([...(options.applicationServerKey as Uint8Array)]).toEqual([...base64UrlToBytes(PUBLIC_KEY)]);
    expect((options.applicationServerKey as Uint8Array).length).toBe(65);
    expect(b.posted('/proc/push?a=sub')).toEqual([
      { endpoint: 'https://push.example.test/send/1', keys: { p256dh: 'p256-1', auth: 'auth-1' }, ua: 'TestAgent/1.0' },
    ]);
    expect(s.state).toMatchObject({ isSubscribed: true, activeDevicesCount: 2, loading: false, error: null, permissionState: 'granted' });
  });

  it('counts one device when the platform does not say how many', async () => {
    const b = fakeBrowser();
    b.answers.set('/proc/push?a=sub', { ok: true });
    const s = start(b.env);
    await s.subscribe();
    expect(s.state.activeDevicesCount).toBe(1);
  });

  it('a failing clean-up of the old subscription is logged and the subscription goes on', async () => {
    const b = fakeBrowser();
    b.existing('https://push.example.test/send/old').unsubscribe.mockRejectedValue(new Error('gone'));
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const s = start(b.env);
    await s.subscribe();
    expect(log).toHaveBeenCalledWith('[StaffPushService] Existing subscription cleanup error:', expect.any(Error));
    expect(s.state.isSubscribed).toBe(true);
  });

  it.each([
    { name: 'no push manager', arrange: (b: ReturnType<typeof fakeBrowser>) => (b.env.hasPushManager = () => false), error: NOT_SUPPORTED },
    { name: 'permission refused', arrange: (b: ReturnType<typeof fakeBrowser>) => b.notifications.requestPermission.mockResolvedValue('denied'), error: NOT_GRANTED },
    { name: 'no public key', arrange: (b: ReturnType<typeof fakeBrowser>) => b.answers.set('/proc/push?a=vapid_pub', { ok: false }), error: NO_VAPID_KEY },
    { name: 'the platform refusing with a reason', arrange: (b: ReturnType<typeof fakeBrowser>) => b.answers.set('/proc/push?a=sub', { ok: false, error: 'Too many devices' }), error: 'Too many devices' },
    { name: 'the platform refusing without one', arrange: (b: ReturnType<typeof fakeBrowser>) => b.answers.set('/proc/push?a=sub', { ok: false }), error: BACKEND_FAILED },
    {
      name: 'another push manager failure',
      arrange: (b: ReturnType<typeof fakeBrowser>) => b.pushManager.subscribe.mockRejectedValue(new DOMException('Registration failed - permission denied', 'NotAllowedError')),
      error: 'Registration failed - permission denied',
    },
  ])('$name: throws "$error" and keeps it in the state', async ({ arrange, error }) => {
    const b = fakeBrowser();
    arrange(b);
    const s = start(b.env);
    await expect(s.subscribe()).rejects.toThrow(error);
    expect(s.state).toMatchObject({ error, loading: false, isSubscribed: false });
  });

  it('after a push service error, registers the worker afresh and tries once more', async () => {
    const b = fakeBrowser();
    b.pushManager.subscribe.mockRejectedValueOnce(new DOMException('Registration failed - push service error', 'AbortError'));
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const s = start(b.env);
    await settle();
    const registrations = b.container.register.mock.calls.length;
    await expect(s.subscribe()).resolves.toBe(true);
    expect(b.registration.unregister).toHaveBeenCalled();
    expect(b.container.register.mock.calls.length).toBe(registrations + 1);
    expect(b.container.register).toHaveBeenLastCalledWith('/sw.js', { scope: '/' });
    expect(b.pushManager.subscribe).toHaveBeenCalledTimes(2);
    expect(console.warn).toHaveBeenCalledWith('[StaffPushService] Push service error encountered. Attempting clean service worker re-registration...');
  });

  it('a second push service error ends with the privacy-browser advice', async () => {
    const b = fakeBrowser();
    b.pushManager.subscribe.mockRejectedValue(new DOMException('Registration failed - push service error', 'AbortError'));
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const s = start(b.env);
    await expect(s.subscribe()).rejects.toThrow(PUSH_SERVICE_FAILED);
    expect(s.state.error).toBe(PUSH_SERVICE_FAILED);
    expect(b.posted('/proc/push?a=sub')).toEqual([]);
  });
});

describe('unsubscribing, testing and repairing', () => {
  it('unsubscribing tells the platform which endpoint went away', async () => {
    const b = fakeBrowser();
    const s = start(b.env);
    await s.subscribe();
    await s.unsubscribe();
    expect(b.posted('/proc/push?a=unsub')).toEqual([{ endpoint: 'https://push.example.test/send/1' }]);
    expect(s.state.isSubscribed).toBe(false);
  });

  it('an unsubscription failure is kept as the error', async () => {
    const b = fakeBrowser();
    const s = start(b.env);
    await s.subscribe();
    b.pushManager.getSubscription.mockRejectedValue(new Error('storage error'));
    await s.unsubscribe();
    expect(s.state.error).toBe('storage error');
  });

  it('the test push posts without a body and hands back the platform answer', async () => {
    const b = fakeBrowser();
    b.answers.set('/proc/push?a=test', { ok: false, error: 'No devices' });
    const s = start(b.env);
    await expect(s.sendTest()).resolves.toEqual({ ok: false, error: 'No devices' });
    expect(b.fetch).toHaveBeenCalledWith('/proc/push?a=test', { method: 'POST', credentials: 'include' });
  });

  it('repair starts from scratch: no subscription, no registration, then subscribes again', async () => {
    const b = fakeBrowser();
    const old = b.existing('https://push.example.test/send/old');
    const s = start(b.env);
    await expect(s.repairSubscription()).resolves.toEqual({ ok: true, message: REPAIRED });
    expect(old.unsubscribe).toHaveBeenCalled();
    expect(b.registration.unregister).toHaveBeenCalled();
    expect(s.state.isSubscribed).toBe(true);
  });

  it('repair passes a subscription failure on', async () => {
    const b = fakeBrowser();
    b.notifications.requestPermission.mockResolvedValue('default');
    const s = start(b.env);
    await expect(s.repairSubscription()).rejects.toThrow(NOT_GRANTED);
  });
});

describe('start-up and worker messages', () => {
  it('reads support, permission and an existing subscription', async () => {
    const b = fakeBrowser();
    b.notifications.permission = 'granted';
    b.existing('https://push.example.test/send/kept');
    const s = start(b.env);
    await settle();
    expect(s.state).toMatchObject({ isSupported: true, permissionState: 'granted', isSubscribed: true });
    expect(b.container.register).toHaveBeenCalledWith('/sw.js', { scope: '/' });
  });

  it('without the facilities it reports unsupported and registers nothing', async () => {
    const b = fakeBrowser();
    b.env.notifications = () => undefined;
    const s = start(b.env);
    await settle();
    expect(s.state).toMatchObject({ isSupported: false, permissionState: 'unsupported' });
    expect(b.container.register).not.toHaveBeenCalled();
  });

  it('a registration failure is logged, not thrown', async () => {
    const b = fakeBrowser();
    b.container.register.mockRejectedValue(new Error('script failed'));
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    start(b.env);
    await settle();
    expect(log).toHaveBeenCalledWith('[StaffPushService] Service worker initialization error:', expect.any(Error));
  });

  it('listens to the worker once however often it starts: a suppressed push plays the notification sound at 0.4', async () => {
    const b = fakeBrowser();
    const s = start(b.env);
    await s.init();
    await s.init();
    b.container.dispatchEvent(new MessageEvent('message', { data: { type: 'quillmere:suppress_push_active_chat', chatId: 'c1' } }));
    expect(b.env.playSound).toHaveBeenCalledTimes(1);
    expect(b.env.playSound).toHaveBeenCalledWith('/notify.mp3', 0.4);
  });

  it('a notification click routes the page to its conversation', async () => {
    const b = fakeBrowser();
    const s = start(b.env);
    await settle();
    b.container.dispatchEvent(new MessageEvent('message', { data: { type: 'quillmere:navigate', targetUrl: 'https://app.test/chat?id=c%2F1', data: {} } }));
    expect(b.router.push).toHaveBeenCalledWith('/chat/c%2F1');
    expect(s.state.error).toBeNull();
  });

  it.each([
    { name: 'another origin', target: 'https://elsewhere.test/x', routerFails: false, router: true },
    { name: 'a route the router refuses', target: '/crm', routerFails: true, router: true },
    { name: 'no router yet', target: '/crm', routerFails: false, router: false },
  ])('$name loads the page instead', async ({ target, routerFails, router }) => {
    const b = fakeBrowser();
    if (routerFails) b.router.push.mockRejectedValue(new Error('guard'));
    if (!router) b.env.router = () => undefined;
    const s = start(b.env);
    s.handleSwNavigation({ targetUrl: target });
    await settle();
    expect(b.env.assign).toHaveBeenCalledWith(new URL(target, 'https://app.test/').href);
  });

  it.each([
    ['https://app.test/chat', '/chat'],
    ['/chat?id=c1', '/chat/c1'],
    ['https://app.test/#/chat/c9', '/chat/c9'],
    ['https://app.test/', '/chat'],
    ['/crm?contact=7', '/crm?contact=7'],
    ['https://elsewhere.test/chat', null],
  ])('the target %s is the route %s', (target, route) => {
    expect(routeOfTarget(target, 'https://app.test/#/crm')).toBe(route);
  });
});

describe('presence and heartbeats', () => {
  let visibility: DocumentVisibilityState;
  beforeEach(() => {
    vi.useFakeTimers();
    visibility = 'visible';
    vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
    vi.spyOn(document, 'hasFocus').mockReturnValue(true);
  });

  const frames = (b: ReturnType<typeof fakeBrowser>) => (b.env.sendFrame as ReturnType<typeof vi.fn>).mock.calls.map(([f]) => f);

  it('sends the active heartbeat over the socket 3 s after start and every 45 s after', async () => {
    const b = fakeBrowser();
    const s = start(b.env);
    await vi.advanceTimersByTimeAsync(2999);
    expect(frames(b)).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(frames(b)).toEqual([
      { a: 'ping_active', deviceId: s.getDeviceId(), status: 'active', platform: 'desktop', activeChatId: null, timestamp: Date.now() },
    ]);
    await vi.advanceTimersByTimeAsync(45_000);
    expect(frames(b)).toHaveLength(2);
    expect(b.fetch.mock.calls.filter(([p]) => p === '/proc/push?a=ping_active')).toEqual([]);
  });

  it('posts the heartbeat when the socket is not open, and a failed post changes nothing', async () => {
    const b = fakeBrowser();
    b.setSocketOpen(false);
    b.fetch.mockRejectedValue(new TypeError('Failed to fetch'));
    const s = start(b.env);
    await vi.advanceTimersByTimeAsync(3000);
    expect(b.fetch).toHaveBeenCalledWith('/proc/push?a=ping_active', expect.objectContaining({ method: 'POST' }));
    const [, init] = b.fetch.mock.calls.find(([p]) => p === '/proc/push?a=ping_active')!;
    expect(JSON.parse(String(init?.body))).toMatchObject({ a: 'ping_active', deviceId: s.getDeviceId(), status: 'active' });
  });

  it('an idle or hidden page sends no heartbeat and reports each change of presence once', async () => {
    const b = fakeBrowser();
    const s = start(b.env);
    const changes: string[] = [];
    s.onPresenceChange((p) => changes.push(p));
    await vi.advanceTimersByTimeAsync(125_000);
    expect(s.state.devicePresence).toBe('IDLE_DESKTOP');
    const sentWhileIdle = frames(b).length;
    await vi.advanceTimersByTimeAsync(45_000);
    expect(frames(b)).toHaveLength(sentWhileIdle);

    window.dispatchEvent(new KeyboardEvent('keydown'));
    visibility = 'hidden';
    document.dispatchEvent(new Event('visibilitychange'));
    await vi.advanceTimersByTimeAsync(10_000);
    expect(changes).toEqual(['IDLE_DESKTOP', 'ACTIVE_DESKTOP', 'AWAY']);
  });

  it('an open conversation is told to the worker and sent at once while active', async () => {
    const b = fakeBrowser();
    const s = start(b.env);
    s.setActiveChatId('c42');
    expect(b.container.controller.postMessage).toHaveBeenCalledWith({ type: 'quillmere:set_active_chat', chatId: 'c42' });
    expect(frames(b)).toEqual([expect.objectContaining({ a: 'ping_active', activeChatId: 'c42' })]);
    s.setActiveChatId(null);
    expect(b.container.controller.postMessage).toHaveBeenLastCalledWith({ type: 'quillmere:set_active_chat', chatId: null });
  });
});
