'use strict';
// HTTP companions of the realtime socket: connection statistics, presence
// without a socket, typing notices.

const { httpError, requireUser } = require('../router');
const { userById } = require('../state');
const { canSee } = require('../access');

function register(router, sim) {
  // The round trip is measured for real on the user's open socket; without
  // one there is nothing honest to report and `rtt` is null.
  router.add('POST', '/proc/connection-stats', 'json', async (ctx) => {
    const user = requireUser(ctx);
    const body = await ctx.body();
    const rtt = await sim.realtime.measureRtt(user.id);
    return {
      ok: true,
      rtt: rtt === null ? null : Math.round(rtt * 10) / 10,
      ul: typeof body.ul === 'string' ? body.ul : 'en',
      region: 'loopback',
      sockets: sim.realtime.countFor(user.id),
      server_time: Date.now(),
    };
  });

  router.add('POST', '/proc/push?a=presence', 'json', async (ctx) => {
    requireUser(ctx);
    const body = await ctx.body();
    const ids = Array.isArray(body.uids) ? body.uids.map(String) : [];
    const presence = {};
    for (const id of ids) if (userById(sim.state, id)) presence[id] = sim.realtime.presenceWord(id);
    return { ok: true, presence, VC: sim.state.vc };
  });

  // The demo organisation has no uploaded avatars: image probes get a plain
  // 404 (without the unknown-endpoint line) and avatar look-ups no address.
  router.add('GET', '/clientfiles/*', (ctx) => ({ status: 404, json: { ok: false, err: `no file ${ctx.path}` } }));
  router.add('GET', '/proc2/uaimage/*', (ctx) => {
    requireUser(ctx);
    return { ok: true, url: null };
  });

  // The agent types in a customer conversation: carriers that show typing
  // would be told here; the simulator only checks the request.
  router.add('POST', '/proc/typing', 'form', async (ctx) => {
    const user = requireUser(ctx);
    const body = await ctx.body();
    const row = sim.state.conversations.get(String(body.c || ''));
    if (!row || !canSee(sim.state, user, row)) throw httpError(404, 'no such conversation');
    return { ok: true };
  });
}

module.exports = { register };
