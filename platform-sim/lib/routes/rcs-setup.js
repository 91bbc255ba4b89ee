'use strict';
// RCS brand registration on one of the organisation's numbers: "rcsadd"
// makes an `rcs` channel in carrier review; the channel page's status check
// ("sync_rcs_status", in channels.js) later finds it approved.

const { httpError, requireUser } = require('../router');
const { isAdmin } = require('../access');
const { newId, nowSec } = require('../state');

const normal = (v) => {
  const d = String(v ?? '').replace(/\D/g, '');
  return d.length === 10 ? '1' + d : d;
};
const webAddress = (v) => /^https?:\/\/[^\s/]+/i.test(String(v ?? ''));

function register(router, sim) {
  router.add('POST', '/proc/chan?a=rcsadd', 'json', async (ctx) => {
    const user = requireUser(ctx);
    if (!isAdmin(user)) throw httpError(403, 'Only administrators can manage channels');
    const b = await ctx.body();
    if (!b || typeof b !== 'object' || Array.isArray(b) || b.a !== 'rcsadd') throw httpError(400, 'expected {a: "rcsadd", ...}');
    const { state } = sim;
    const digits = normal(b.phone);
    if (digits.length < 11) return { ok: false, err: 'A 10-digit number is required.' };
    if (normal(b.p) !== digits || normal(b.oc) !== digits) return { ok: false, err: 'p, oc and phone must be the same number.' };
    const inbox = state.inboxes.find((x) => x.id === b.g);
    if (!inbox) return { ok: false, err: 'Unknown inbox' };
    if (!String(b.rbm_agent_name ?? '').trim()) return { ok: false, err: 'Brand name is required.' };
    if (!webAddress(b.rbm_privacy_url)) return { ok: false, err: 'A privacy policy address (http or https) is required.' };
    if (b.rbm_website && !webAddress(b.rbm_website)) return { ok: false, err: 'The website must be an http or https address.' };
    if (b.tcr_mode !== 'org') return { ok: false, err: 'Unknown registry mode' };
    if (state.channels.some((c) => ['rcs', 'rbm'].includes(c.c) && normal(c.oc) === digits)) {
      return { ok: false, err: 'An RCS channel already exists for this number.' };
    }
    const d = nowSec();
    const n = String(b.n || `RCS (${digits.slice(-4)})`).slice(0, 150);
    const chan = {
      id: newId(d),
      c: 'rcs',
      n,
      oc: digits,
      g: inbox.id,
      gn: inbox.n,
      st: 'Reviewing',
      d,
      s: state.org.id,
      fr: String(b.fr ?? ''),
      sms_chan_id: String(b.chan_id ?? ''),
      rcs_config: {
        brand_status: 'REVIEWING',
        agent_status: 'PENDING',
        agent_name: String(b.rbm_agent_name).trim(),
        description: String(b.rbm_description ?? ''),
        logo: String(b.rbm_logo ?? ''),
        color: /^#[0-9a-f]{6}$/i.test(b.rbm_color) ? b.rbm_color : '#1a73e8',
        website: String(b.rbm_website ?? ''),
        privacy_url: String(b.rbm_privacy_url),
      },
    };
    state.channels.push(chan);
    return { ok: true, id: chan.id, n, st: chan.st };
  });
}

module.exports = { register };
