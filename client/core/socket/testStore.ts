// Test helper: a global store with a signed-in record, a fake socket class
// and a fake platform, ready for the socket to connect.

import { vi } from 'vitest';
import { BadgeService } from '../alerts';
import { FakeAudio } from '../alerts/testAudio';
import { useGlobalStore } from '../stores/global';
import { fakeFetch, type FakeAnswer } from '../stores/fake-fetch';
import type { Gvars } from '../stores/gvars';
import { FakeSocket } from './testSocket';

export const ME = { id: 'u1', email: 'ada@acme.test' };

export const RECORD: Gvars = {
  ok: true,
  UID: ME.id,
  UN: 'Ada',
  UNAME: 'Ada Lindqvist',
  UEMAIL: ME.email,
  UOS: 'org1',
  S: 'tok/en+1',
  DOMAIN: 'rt.acme.test',
  WSP: 9443,
  R: ['c'],
  IGA: ['g-public'],
};

export const EMPTY_LIST = { ok: true, result: [] };

/** The store, signed in with `record`, instance made; nothing connected yet. */
export function signedIn(record: Gvars = RECORD, routes: Record<string, FakeAnswer> = {}) {
  vi.stubGlobal('WebSocket', FakeSocket);
  vi.stubGlobal('Audio', FakeAudio);
  FakeSocket.reset();
  FakeAudio.reset();
  const badge = vi.spyOn(BadgeService, 'update').mockImplementation(() => {});
  const net = fakeFetch({ '/proc2/amiloggedin': { ok: true }, '/proc2/chat?a=listchat': EMPTY_LIST, ...routes });
  const global = useGlobalStore();
  global.gvars = { ...record };
  global.gLoaded = true;
  global.setInstance();
  return { global, net, badge };
}

/** Signed in with the socket open; the opening frames are cleared. */
export function connected(record: Gvars = RECORD, routes: Record<string, FakeAnswer> = {}) {
  const env = signedIn(record, routes);
  env.global.CONNECT();
  const sock = FakeSocket.last;
  sock.open();
  sock.sent = [];
  return { ...env, sock };
}
