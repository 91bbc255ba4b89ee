'use strict';
// Contact list upload: a CSV or TSV file with the client's column mapping.
// Rows are matched to existing contacts by phone digits or e-mail; a match is
// updated and its tags merged, anything else becomes a new contact. Controls
// lower the upload limit, make the next upload fail, and seed a large book
// with a known number of duplicate groups.

const { httpError, requireUser } = require('../router');
const { newId, nowSec } = require('../state');
const { tagIdsOf } = require('../contact-values');
const { fieldSchemaOf } = require('./fields');

const DEFAULT_LIMIT = 100 * 1024 * 1024 + 64 * 1024; // 100 MB of file plus the form around it
const TARGETS = ['f', 'l', 'Full Name', 'p', 'p2', 'e', 'a', 'c', 's', 'z', 'cm', 't'];
const SEED_MAX = 50_000;

const text = (v) => (typeof v === 'string' ? v.trim() : '');
const phoneKey = (v) => {
  let d = String(v || '').replace(/\D/g, '');
  if (d.length === 11 && d.startsWith('1')) d = d.slice(1);
  return d.length >= 7 ? d : '';
};
const emailKey = (v) => {
  const e = String(v || '').trim().toLowerCase();
  return e.includes('@') ? e : '';
};

function settings(sim) {
  return (sim.state.contactImport ||= { limit: DEFAULT_LIMIT, failNext: null, uploads: [] });
}

// The request body, refused with 413 beyond the limit (the rest is not read).
function readRaw(req, limit) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    let over = false;
    req.on('data', (chunk) => {
      if (over) return;
      size += chunk.length;
      if (size > limit) {
        over = true;
        chunks.length = 0;
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => (over ? reject(httpError(413, 'Request Entity Too Large')) : resolve(Buffer.concat(chunks))));
    req.on('error', reject);
  });
}

// Delimited text as rows of trimmed cells: quotes, doubled quotes, CR / LF / CR LF, empty rows skipped.
function parseRows(textIn, delimiter) {
  const rows = [];
  let row = [];
  let cell = '';
  let quoted = false;
  const end = () => {
    row.push(cell.trim());
    cell = '';
    if (row.some((c) => c !== '')) rows.push(row);
    row = [];
  };
  for (let i = 0; i < textIn.length; i++) {
    const ch = textIn[i];
    if (ch === '"') {
      if (quoted && textIn[i + 1] === '"') {
        cell += '"';
        i++;
      } else quoted = !quoted;
    } else if (quoted) cell += ch;
    else if (ch === delimiter) {
      row.push(cell.trim());
      cell = '';
    } else if (ch === '\r' || ch === '\n') {
      if (ch === '\r' && textIn[i + 1] === '\n') i++;
      end();
    } else cell += ch;
  }
  if (cell !== '' || row.length) end();
  return rows;
}

// "YYYY/MM/DD" as Unix seconds at midnight UTC; null when empty; an error otherwise.
function optInDate(v, name) {
  const s = text(v);
  if (!s) return null;
  const m = /^(\d{4})\/(\d{2})\/(\d{2})$/.exec(s);
  if (!m) throw httpError(400, `${name} must be YYYY/MM/DD`);
  return Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3])) / 1000;
}

function tagIdFor(state, name) {
  const found = state.tags.find((t) => String(t.n).toLowerCase() === name.toLowerCase());
  if (found) return found.i;
  const used = new Set(state.tags.map((t) => t.i));
  let n = state.tags.length + 1;
  while (used.has(`tg${n}`)) n++;
  const tag = { i: `tg${n}`, id: newId(), n: name };
  state.tags.push(tag);
  return tag.i;
}

// The upload's fields, checked strictly; throws 400 with the reason.
async function readUpload(ctx, limit) {
  const raw = await readRaw(ctx.req, limit);
  let form;
  try {
    form = await new Request('http://local/', { method: 'POST', headers: { 'content-type': ctx.req.headers['content-type'] }, body: raw }).formData();
  } catch {
    throw httpError(400, 'malformed multipart body');
  }
  const field = (k) => {
    const v = form.get(k);
    return typeof v === 'string' ? v : null;
  };
  if (field('a') !== 'luNEW') throw httpError(400, 'a must be luNEW');
  const file = form.get('file');
  if (!file || typeof file === 'string') throw httpError(400, 'file is required');
  const format = field('fileformat');
  if (format !== 'csv' && format !== 'tsv') throw httpError(400, 'fileformat must be csv or tsv');
  let useFields;
  try {
    useFields = JSON.parse(field('useFields') || '');
  } catch {
    throw httpError(400, 'useFields must be JSON');
  }
  if (!useFields || typeof useFields !== 'object' || Array.isArray(useFields)) throw httpError(400, 'useFields must be an object');
  const custom = new Set((fieldSchemaOf(ctx.sim.state).input || []).filter((f) => f && !f.del).map((f) => f.n).filter(Boolean));
  for (const [k, v] of Object.entries(useFields)) {
    if (!TARGETS.includes(k) && !custom.has(k)) throw httpError(400, `useFields names an unknown field: ${k}`);
    if (typeof v !== 'string' || !/^\d+$/.test(v)) throw httpError(400, `useFields.${k} must be a column index as text`);
  }
  const ignoreHead = field('ignoreHead');
  if (ignoreHead !== null && ignoreHead !== '1') throw httpError(400, 'ignoreHead must be 1 when sent');
  return {
    name: text(field('filename')) || file.name,
    bytes: Buffer.from(await file.arrayBuffer()),
    format,
    useFields,
    ignoreHead: ignoreHead === '1',
    tags: (field('tags') || '').split('||').map((t) => t.trim()).filter(Boolean),
    od: optInDate(field('default-od'), 'default-od'),
    ode: optInDate(field('default-ode'), 'default-ode'),
  };
}

// The file as text: UTF-8 (a byte-order mark dropped), never binary.
function fileText(bytes) {
  let s;
  try {
    s = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return { error: 'The file is not UTF-8 text.' };
  }
  if (s.includes('\u0000')) return { error: 'The file is not a text file.' };
  return { text: s.charCodeAt(0) === 0xfeff ? s.slice(1) : s };
}

function importRows(sim, user, up) {
  const state = sim.state;
  const decoded = fileText(up.bytes);
  if (decoded.error) return { ok: false, err: decoded.error };
  let delimiter = up.format === 'tsv' ? '\t' : ',';
  if (up.format === 'csv') {
    const head = decoded.text.slice(0, 1000);
    const count = (c) => head.split(c).length - 1;
    if (count(';') > count(',') && count(';') > count('\t')) delimiter = ';';
  }
  const rows = parseRows(decoded.text, delimiter);
  const body = up.ignoreHead ? rows.slice(1) : rows;
  const uploadTags = up.tags.map((n) => tagIdFor(state, n));

  const byPhone = new Map();
  const byEmail = new Map();
  const index = (c) => {
    for (const k of [c.p, c.p2].map(phoneKey)) if (k && !byPhone.has(k)) byPhone.set(k, c);
    const e = emailKey(c.e);
    if (e && !byEmail.has(e)) byEmail.set(e, c);
  };
  for (const c of state.contacts) index(c);

  let created = 0;
  let updated = 0;
  let skipped = 0;
  const now = nowSec();
  for (const row of body) {
    const rec = {};
    for (const [k, col] of Object.entries(up.useFields)) {
      const v = row[Number(col)];
      if (v === undefined || v === '') continue;
      rec[k] = v;
    }
    if (rec['Full Name']) {
      const parts = rec['Full Name'].split(/\s+/);
      if (!rec.f) rec.f = parts[0];
      if (!rec.l && parts.length > 1) rec.l = parts.slice(1).join(' ');
      delete rec['Full Name'];
    }
    const rowTags = rec.t ? rec.t.split(',').map((t) => t.trim()).filter(Boolean).map((n) => tagIdFor(state, n)) : [];
    delete rec.t;
    if (rec.p) rec.p = rec.p.trim();
    const keys = [phoneKey(rec.p), phoneKey(rec.p2)].filter(Boolean);
    const email = emailKey(rec.e);
    if (!keys.length && !email) {
      skipped++;
      continue;
    }
    const existing = keys.map((k) => byPhone.get(k)).find(Boolean) || (email ? byEmail.get(email) : undefined);
    const tags = [...uploadTags, ...rowTags];
    if (existing) {
      for (const [k, v] of Object.entries(rec)) existing[k] = v;
      if (rec.f || rec.l) existing.n = [existing.f, existing.l].filter(Boolean).join(' ');
      const merged = tagIdsOf(existing);
      for (const t of tags) if (!merged.includes(t)) merged.push(t);
      existing.t = merged;
      if (existing.p && up.od !== null && !existing.od) existing.od = up.od;
      if (existing.e && up.ode !== null && !existing.ode) existing.ode = up.ode;
      index(existing);
      updated++;
    } else {
      const c = { id: newId(now), ...rec, t: [...new Set(tags)], ow: [user.id], dnc: 0, ds: 1, da: now };
      c.n = [c.f, c.l].filter(Boolean).join(' ');
      if (c.p && up.od !== null) c.od = up.od;
      if (c.e && up.ode !== null) c.ode = up.ode;
      state.contacts.push(c);
      index(c);
      created++;
    }
  }
  return { ok: true, cnt: created + updated, created, updated, skipped };
}

// A book of `count` contacts of which `groups` are duplicates of an earlier one,
// by e-mail in another letter case, by phone in another form, or by name and company.
function seedDuplicates(state, count, groups, now) {
  const start = state.contacts.length;
  const originals = count - groups;
  const step = Math.floor(originals / groups);
  for (let k = 0; k < originals; k++) {
    state.contacts.push({
      id: newId(now),
      n: `Seed Person ${k}`,
      f: 'Seed',
      l: `Person ${k}`,
      e: `seed.${k}@dupseed.example.com`,
      p: String(13020000000 + k),
      cp: `Seed Company ${k}`,
      t: [],
      ow: [],
      dnc: 0,
      ds: 1,
      da: now - (k % 300) * 86400,
    });
  }
  for (let g = 0; g < groups; g++) {
    const k = g * step;
    const base = { id: newId(now), t: [], ow: [], dnc: 0, ds: 1, da: now };
    const kind = g % 3;
    if (kind === 0) state.contacts.push({ ...base, n: `Seed Copy ${g}`, e: `SEED.${k}@DupSeed.example.com` });
    else if (kind === 1) {
      const d = String(3020000000 + k);
      state.contacts.push({ ...base, n: `Seed Copy ${g}`, p: `+1 (${d.slice(0, 3)}) ${d.slice(3, 6)}-${d.slice(6)}` });
    } else state.contacts.push({ ...base, n: `seed person ${k}`, cp: `SEED COMPANY ${k}` });
  }
  return state.contacts.length - start;
}

function register(router, sim) {
  router.add('POST', '/proc/ContactListUpload', 'multipart', async (ctx) => {
    const user = requireUser(ctx);
    const s = settings(sim);
    const up = await readUpload(ctx, s.limit);
    s.uploads.push({ name: up.name, format: up.format, useFields: up.useFields, ignoreHead: up.ignoreHead, tags: up.tags, od: up.od, ode: up.ode });
    const fail = s.failNext;
    s.failNext = null;
    if (fail === 'http') throw httpError(500, 'Simulated import failure');
    if (fail === 'ok-false') return { ok: false, err: 'The platform refused the import (simulated).' };
    if (fail === 'html') {
      ctx.res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      ctx.res.end('<!doctype html><html><body>Maintenance</body></html>');
      return undefined;
    }
    return importRows(sim, user, up);
  });

  // { bytes }: the largest upload accepted (413 above it) until the next reset.
  router.add('POST', '/__sim/contact-import/limit', async (ctx) => {
    const n = Number((await ctx.body()).bytes);
    if (!Number.isInteger(n) || n < 1) throw httpError(400, 'bytes must be a positive whole number');
    settings(sim).limit = n;
    return { ok: true, limit: n };
  });

  // { how: "http" | "ok-false" | "html" }: the next upload fails that way.
  router.add('POST', '/__sim/contact-import/fail-next', async (ctx) => {
    const how = (await ctx.body()).how;
    if (!['http', 'ok-false', 'html'].includes(how)) throw httpError(400, 'how must be "http", "ok-false" or "html"');
    settings(sim).failNext = how;
    return { ok: true, how };
  });

  router.add('GET', '/__sim/contact-import/uploads', () => ({ ok: true, uploads: settings(sim).uploads }));

  // { count, groups }: adds `count` contacts forming exactly `groups` duplicate pairs.
  router.add('POST', '/__sim/contact-import/seed-duplicates', async (ctx) => {
    const { count, groups } = await ctx.body();
    if (!Number.isInteger(count) || count < 2 || count > SEED_MAX) throw httpError(400, `count must be a whole number from 2 to ${SEED_MAX}`);
    if (!Number.isInteger(groups) || groups < 0 || groups * 2 > count) throw httpError(400, 'groups must be a whole number up to half of count');
    const added = seedDuplicates(sim.state, count, groups, nowSec());
    return { ok: true, added, groups, total: sim.state.contacts.length };
  });
}

module.exports = { register, parseRows, phoneKey };
