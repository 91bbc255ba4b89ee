'use strict';
const { test, describe, before, after, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { startSim } = require('../test-support/helpers');

const ADMIN = 'admin@demo.quillmere.test';

describe('broadcast campaigns', () => {
  let sim;
  let admin;
  before(async () => {
    sim = await startSim();
  });
  beforeEach(async () => {
    await sim.control('reset');
    admin = await sim.login(ADMIN);
  });
  after(() => sim.close());

  const headers = () => ({ 'x-session-token': admin.token });
  const get = (p) => sim.json(p, { headers: headers() });
  const save = (rec) => {
    const fd = new FormData();
    fd.append('data', JSON.stringify(rec));
    return sim.json('/proc/campaigns?a=w', { method: 'POST', headers: headers(), body: fd });
  };
  const list = async () => (await get('/proc/campaigns?a=r2')).body.data;

  test('the seed holds drafts, scheduled and sent broadcasts, one an A/B test with statistics', async () => {
    const all = await list();
    assert.ok(all.some((b) => b.r === 0 && b.s !== 9), 'a draft');
    assert.ok(all.some((b) => b.r === 1 && b.s < 3 && b.sdy), 'a dated schedule');
    assert.ok(all.some((b) => b.r === 1 && b.frequency), 'a recurring one');
    const ab = all.find((b) => b.s === 9 && b.is_ab_test);
    assert.ok(ab);
    const stats = (await get(`/proc/campaigns?a=ab_stats&id=${ab.id}`)).body;
    assert.equal(stats.variants.length, 2);
    assert.ok(stats.variants.every((v) => v.delivered > 0));
    const links = (await get(`/proc/shortlink?a=stats&campaign_id=${encodeURIComponent(ab.id)}`)).body;
    assert.equal(links.stats.top_links.length, 1);
    // A draft has no statistics, and the answer says so instead of inventing some.
    const draft = all.find((b) => b.r === 0);
    assert.equal((await get(`/proc/shortlink?a=stats&campaign_id=${draft.id}`)).body.stats, null);
  });

  test('a write creates, updates and refuses on request; deletes remove', async () => {
    const created = (await save({ id: '', n: 'Flash sale', b: 'Hi', r: 0, s: 0 })).body;
    assert.equal(created.ok, true);
    const id = created.replace.id;
    assert.match(id, /^[0-9a-f]{24}$/);
    assert.equal((await save({ id, n: 'Flash sale 2', b: 'Hi', r: 0, s: 0 })).body.ok, true);
    assert.equal((await list()).find((b) => b.id === id).n, 'Flash sale 2');
    assert.deepEqual((await save({ id: 'nope', n: 'x' })).body, { ok: false, err: 'Broadcast not found' });
    assert.equal((await save({ id: '', n: '' })).body.ok, false);

    await sim.control('campaigns/refuse-next', { refuse: 'Quota exceeded' });
    assert.deepEqual((await save({ id, n: 'Refused' })).body, { ok: false, err: 'Quota exceeded' });
    assert.equal((await list()).find((b) => b.id === id).n, 'Flash sale 2', 'a refused write changes nothing');

    assert.equal((await get(`/proc/campaigns?a=d&i=${id}`)).body.ok, true);
    assert.equal((await list()).some((b) => b.id === id), false);
    assert.equal((await get(`/proc/campaigns?a=d&i=${id}`)).body.ok, false);
  });

  test('a broadcast sent now turns sent and the organisation hears a "camp" frame; a dated one stays scheduled', async () => {
    const ws = await sim.socket(admin.token);
    const now = (await save({ id: '', n: 'Now', b: 'Hi', r: 1, s: 0 })).body.replace.id;
    const dated = (await save({ id: '', n: 'Later', b: 'Hi', r: 1, s: 0, sdy: 2030, sdm: 1, sdd: 2, sth: 9, stm: 30, stz: 'America/Chicago' })).body.replace.id;
    const frame = await ws.next((f) => f.ty === 'camp', 5000);
    assert.equal(frame.id, now);
    const all = await list();
    assert.equal(all.find((b) => b.id === now).s, 9);
    assert.equal(all.find((b) => b.id === dated).s, 0);
    assert.equal(ws.frames.filter((f) => f.ty === 'camp').length, 1);
    ws.close();
  });

  test('held sends stay scheduled until released', async () => {
    await sim.control('campaigns/hold-sends', { on: true });
    const id = (await save({ id: '', n: 'Held', b: 'Hi', r: 1, s: 0 })).body.replace.id;
    assert.equal((await list()).find((b) => b.id === id).s, 0);
    assert.deepEqual((await sim.control('campaigns/release')).body.sent, [id]);
    assert.equal((await list()).find((b) => b.id === id).s, 9);
  });

  test('malformed writes are refused as bad requests', async () => {
    const fd = new FormData();
    fd.append('data', '{not json');
    assert.equal((await sim.json('/proc/campaigns?a=w', { method: 'POST', headers: headers(), body: fd })).status, 400);
    const json = await sim.json('/proc/campaigns?a=w', { method: 'POST', headers: { ...headers(), 'content-type': 'application/json' }, body: '{}' });
    assert.equal(json.status, 415);
  });

  test('A/B roll-out records the winner and refuses unknown variants', async () => {
    const ab = (await list()).find((b) => b.is_ab_test);
    const post = (body) => sim.json('/proc/campaigns?a=ab_winner_rollout', { method: 'POST', headers: { ...headers(), 'content-type': 'application/json' }, body: JSON.stringify(body) });
    assert.equal((await post({ id: ab.id, winner_variant_id: 'Z' })).body.ok, false);
    assert.equal((await post({ id: ab.id, winner_variant_id: 'B' })).body.ok, true);
    const stats = (await get(`/proc/campaigns?a=ab_stats&id=${ab.id}`)).body;
    assert.equal(stats.holdout_status, 'rolled_out');
    assert.equal(stats.winner_variant_id, 'B');
  });

  test('short links carry the campaign id; uploads answer a stored address; summaries are the body text', async () => {
    const link = await sim.json('/proc/shortlink?a=create', {
      method: 'POST',
      headers: { ...headers(), 'content-type': 'application/x-www-form-urlencoded' },
      body: new URLSearchParams({ url: 'https://harbourpine.example/a/very/long/path', campaignId: 'c-1' }).toString(),
    });
    assert.equal(link.body.ok, true);
    assert.equal((await sim.json('/__sim/campaigns')).body.shortLinks.at(-1).campaignId, 'c-1');

    const fd = new FormData();
    fd.append('file', new Blob(['PNG'], { type: 'image/png' }), 'pic one.png');
    const up = (await sim.json('/proc/campaigns?a=upload', { method: 'POST', headers: headers(), body: fd })).body;
    assert.equal(up.ok, true);
    assert.match(up.me, /^\/clientfiles\/campaigns\/.+-pic_one\.png$/);

    const html = (await list()).find((b) => String(b.b).startsWith('<!doctype'));
    const s = (await get(`/proc/campaigns?a=ai_summary&id=${html.id}`)).body;
    assert.equal(s.ok, true);
    assert.ok(!s.summary.includes('<') && !s.summary.includes('color'), s.summary);
    assert.match(s.summary, /jackets & boots/);
  });

  test('channels, the organisation profile and the e-mail assistant answer', async () => {
    const ch = (await get('/proc2/chan?a=ro')).body.ch;
    assert.ok(ch.some((c) => c.c === 'gm') && ch.some((c) => c.c === 'tw'));
    assert.ok(ch.every((c) => !c.t || c.t.startsWith('***')), 'secrets masked');
    assert.equal((await get('/proc2/org-profile')).body.lo, '/img/demo-org-logo.png');
    const ai = (body) => sim.json('/proc2/email-ai', { method: 'POST', headers: { ...headers(), 'content-type': 'application/json' }, body: JSON.stringify(body) });
    assert.deepEqual((await ai({ action: 'get_usage' })).body.usage, { daily_used: 0, daily_limit: 40, daily_remaining: 40 });
    assert.equal((await ai({ action: 'generate_subject', content: 'x' })).body.ok, false, 'org_info is required');
    const subj = (await ai({ action: 'generate_subject', content: 'x', org_info: { name: 'H&P' } })).body;
    assert.equal(subj.subjects.length, 3);
    assert.equal(subj.usage.daily_used, 1);
  });
});
