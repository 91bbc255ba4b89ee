'use strict';
// The organisation's contact form (its field schema: `input`, `y`, `mini`)
// and the pipeline's stage list. The schema is seeded from
// fixtures/fields.json on first use after a start or reset.

const fs = require('node:fs');
const path = require('node:path');
const { httpError, requireUser } = require('../router');
const { audienceContacts } = require('../audience');

const SEED = path.join(__dirname, '..', '..', 'fixtures', 'fields.json');
const BOX_KEYS = ['top', 'left', 'width', 'height'];

// The organisation's schema, seeded when first asked for.
function fieldSchemaOf(state) {
  if (!state.fieldSchema) state.fieldSchema = JSON.parse(fs.readFileSync(SEED, 'utf8'));
  return state.fieldSchema;
}

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

// The schema of a save request, or a 400 error naming what is wrong.
function parseSchema(text) {
  let doc;
  try {
    doc = JSON.parse(text);
  } catch {
    throw httpError(400, 'json is not valid JSON');
  }
  if (!isObject(doc) || !Array.isArray(doc.input)) throw httpError(400, 'json.input must be a list of fields');
  const keys = new Set();
  doc.input.forEach((f, i) => {
    if (!isObject(f) || typeof f.n !== 'string' || f.n === '') throw httpError(400, `field ${i} has no key n`);
    if (keys.has(f.n)) throw httpError(400, `field key ${f.n} is used twice`);
    keys.add(f.n);
    for (const k of BOX_KEYS) {
      if (f[k] !== undefined && (typeof f[k] !== 'number' || !Number.isFinite(f[k]))) throw httpError(400, `field ${f.n}: ${k} must be a number`);
    }
    if (f.o !== undefined && (!Array.isArray(f.o) || !f.o.every((o) => isObject(o) && typeof o.n === 'string'))) {
      throw httpError(400, `field ${f.n}: o must be a list of options with a name n`);
    }
  });
  if (!Number.isInteger(doc.y) || doc.y < 0) throw httpError(400, 'json.y must be a whole number');
  const mini = doc.mini === undefined ? [] : doc.mini;
  if (!Array.isArray(mini) || !mini.every((i) => Number.isInteger(i) && i >= 0 && i < doc.input.length)) {
    throw httpError(400, 'json.mini must list indexes of json.input');
  }
  return { input: doc.input, y: doc.y, mini };
}

const STAGE_ID = /^s\d+$/;

function parseStages(list) {
  if (!Array.isArray(list) || list.length === 0) throw httpError(400, 'crm_stages must be a non-empty list');
  return list.map((s, i) => {
    if (!isObject(s) || typeof s.id !== 'string' || !STAGE_ID.test(s.id)) throw httpError(400, `stage ${i}: id must be "s" and a number`);
    if (typeof s.title !== 'string' || !s.title.trim()) throw httpError(400, `stage ${i}: title is required`);
    if (typeof s.value !== 'number' || !Number.isFinite(s.value)) throw httpError(400, `stage ${i}: value must be a number`);
    return { id: s.id, value: s.value, title: s.title, order: Number.isInteger(s.order) ? s.order : i };
  });
}

function register(router, sim) {
  router.add('GET', '/proc2/contacts?a=cfr', 'query', (ctx) => {
    requireUser(ctx);
    const { input, y, mini } = fieldSchemaOf(sim.state);
    // `data`: the campaign audience the time-zone dialog summarises.
    return { ok: true, input, y, mini, data: audienceContacts() };
  });

  // The whole schema in one multipart field `json`; it replaces the stored one.
  router.add('POST', '/proc2/contacts?a=cfs', 'multipart', async (ctx) => {
    requireUser(ctx);
    const refusal = sim.state.refuseSchemaSave;
    if (refusal) {
      sim.state.refuseSchemaSave = null;
      return { status: refusal.status, json: { ok: false, err: 'The contact form could not be saved' } };
    }
    const body = await ctx.body();
    if (typeof body.json !== 'string') throw httpError(400, 'json is required');
    sim.state.fieldSchema = parseSchema(body.json);
    return { ok: true };
  });

  // The organisation's pipeline stages (the global variables record publishes them as crmStages).
  router.add('POST', '/proc2/usersettings?a=crm_stages', 'json', async (ctx) => {
    requireUser(ctx);
    const body = await ctx.body();
    sim.state.org.crmStages = parseStages(body.crm_stages);
    return { ok: true };
  });

  // Control: the next schema save is refused with { ok: false } (HTTP `status`, default 200).
  router.add('POST', '/__sim/refuse-schema-save', async (ctx) => {
    const { status } = await ctx.body();
    const code = status === undefined ? 200 : Number(status);
    if (!Number.isInteger(code) || code < 200 || code > 599) throw httpError(400, 'status must be an HTTP status');
    sim.state.refuseSchemaSave = { status: code };
    return { ok: true, status: code };
  });

  // Control: the stored schema and stage list, for tests.
  router.add('GET', '/__sim/fields', () => ({ ok: true, schema: fieldSchemaOf(sim.state), crmStages: sim.state.org.crmStages }));
}

module.exports = { register, fieldSchemaOf };
