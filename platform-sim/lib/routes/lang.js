'use strict';
// Language lists, translation dictionaries and bulk translation. The
// dictionary source is fixtures/i18n.json (English -> {de, fr}); keys are
// computed at load with the client's digest.

const fs = require('node:fs');
const path = require('node:path');
const { md5Units } = require('../md5');
const { httpError } = require('../router');

const FIXTURES = path.join(__dirname, '..', '..', 'fixtures');
const readFixture = (name) => JSON.parse(fs.readFileSync(path.join(FIXTURES, name), 'utf8'));

const LANG_RE = /^[a-z]{2,3}(?:-[A-Za-z0-9]{2,8})?$/;
const PAGE_RE = /^[A-Za-z0-9-]*$/;

function loadDictionaries() {
  const source = readFixture('i18n.json');
  const enKeys = {}; // English text -> key
  const byLang = {}; // lang -> key -> text
  for (const [english, translations] of Object.entries(source)) {
    const key = md5Units(english);
    enKeys[english] = key;
    for (const [lang, text] of Object.entries(translations)) {
      (byLang[lang] ||= {})[key] = text;
    }
  }
  return { enKeys, byLang };
}

function register(router, sim) {
  const dicts = loadDictionaries();
  const langNames = readFixture('langs.json');
  const intl = readFixture('intl.json');
  const baseLang = (l) => String(l || '').split('-')[0].toLowerCase();

  router.add('GET', '/js/langs/*', (ctx) => {
    const m = /^([^/]+)\.json$/.exec(ctx.rest);
    if (!m || !LANG_RE.test(m[1])) throw httpError(404, `no language list ${ctx.rest}`);
    return { langs: langNames };
  });

  // "/js/translate/_intl.min.json", "<page>_enMd5.json" and "<page>_<lang>.json".
  // Every page shares one dictionary: the simulator's texts are few.
  router.add('GET', '/js/translate/*', (ctx) => {
    const file = ctx.rest;
    if (file === '_intl.min.json') return intl;
    const m = /^(.*)_([A-Za-z0-9-]+)\.json$/.exec(file);
    if (!m || !PAGE_RE.test(m[1])) throw httpError(404, `no dictionary ${file}`);
    if (m[2] === 'enMd5') return dicts.enKeys;
    if (!LANG_RE.test(m[2])) throw httpError(404, `no dictionary ${file}`);
    return dicts.byLang[baseLang(m[2])] || {};
  });

  // Bulk translation of texts a page found missing: answers the ones known.
  router.add('POST', '/api/translate', 'json', async (ctx) => {
    const body = await ctx.body();
    const lang = baseLang(body.lang);
    if (!Array.isArray(body.q)) throw httpError(400, 'q must be a list of texts');
    const dict = dicts.byLang[lang] || {};
    const resp = {};
    for (const text of body.q) {
      if (typeof text !== 'string') continue;
      const key = dicts.enKeys[text] || md5Units(text);
      if (dict[key] !== undefined) resp[key] = dict[key];
    }
    return { ok: true, resp };
  });

  // Client error reports: printed so they are noticed during development.
  router.add('GET', '/proc/jserror', (ctx) => {
    const q = ctx.query;
    const what = q.msg || q.err || '(no message)';
    sim.log(`client error${q.src ? ` (${q.src})` : ''}: ${what.split('\n')[0]}${q.error || q.info ? ` [${q.error || q.info}]` : ''}`);
    return { ok: true };
  });
}

module.exports = { register, loadDictionaries };
