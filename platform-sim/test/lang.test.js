'use strict';
const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const { md5Units } = require('../lib/md5');
const { startSim } = require('../test-support/helpers');

describe('dictionary key digest', () => {
  test('equals standard MD5 for ASCII and Latin-1 texts of every block length', () => {
    const texts = ['', 'a', 'Sign In', "Don't have an account?", 'x'.repeat(55), 'x'.repeat(56), 'x'.repeat(63), 'x'.repeat(64), 'y'.repeat(65), 'z'.repeat(200), 'Français à la carte', 'Grüße'];
    for (const t of texts) {
      assert.equal(md5Units(t), crypto.createHash('md5').update(Buffer.from(t, 'latin1')).digest('hex'), JSON.stringify(t));
    }
  });

  test('a code unit above 255 is added into whole blocks and OR-ed into the final one', () => {
    const md5 = (bytes) => crypto.createHash('md5').update(Buffer.from(bytes)).digest('hex');
    // U+0100 then U+00FF: in a whole block 0x100 + 0xFF00 carries into the third
    // byte (00 00 01); in the final block 0x100 | 0xFF00 stays in the second (00 FF 00).
    const head = '\u0100\u00ff\u0000x';
    const rest = 'y'.repeat(60);
    assert.equal(md5Units(head + rest), md5([0x00, 0x00, 0x01, 0x78, ...Buffer.from(rest)]));
    assert.equal(md5Units(head), md5([0x00, 0xff, 0x00, 0x78]));
    assert.notEqual(md5Units('Prix en €'), crypto.createHash('md5').update('Prix en €', 'utf8').digest('hex'));
  });
});

describe('language files and translation', () => {
  let sim;
  before(async () => (sim = await startSim()));
  after(() => sim.close());

  test('page dictionaries are keyed by the digest of the English text', async () => {
    const cases = [
      ['signin', 'de', 'Sign In', 'Anmelden'],
      ['signin', 'fr', 'Forgot password?', 'Mot de passe oublié ?'],
      ['chat', 'de', "You're offline", 'Sie sind offline'],
      ['index', 'fr', 'Invalid email or password. Please try again.', 'E-mail ou mot de passe invalide. Veuillez réessayer.'],
    ];
    for (const [page, lang, english, translated] of cases) {
      const { status, body } = await sim.json(`/js/translate/${page}_${lang}.json`);
      assert.equal(status, 200);
      assert.equal(body[md5Units(english)], translated, `${page}_${lang}: ${english}`);
    }
  });

  test('the English key map, the language list and the number formats', async () => {
    const en = (await sim.json('/js/translate/signin_enMd5.json')).body;
    assert.equal(en['Sign in to Quillmere'], md5Units('Sign in to Quillmere'));
    assert.deepEqual((await sim.json('/js/translate/_enMd5.json')).body, en);
    const langs = (await sim.json('/js/langs/en.json')).body.langs;
    assert.equal(langs.de, 'Deutsch');
    assert.equal(langs.fr, 'Français');
    const intl = (await sim.json('/js/translate/_intl.min.json')).body;
    assert.deepEqual(intl.en, { n: 'English', natN: 'English', curN: 'Dollar', curS: '$', a: 'left' });
  });

  test('a language without a dictionary gives an empty one; malformed names are 404', async () => {
    assert.deepEqual((await sim.json('/js/translate/chat_es.json')).body, {});
    for (const path of ['/js/translate/chat.json', '/js/translate/ch%2Fat_de.json', '/js/translate/chat_de_DE!.json', '/js/langs/../x.json', '/js/langs/english!.json']) {
      assert.equal((await sim.fetch(path)).status, 404, path);
    }
  });

  test('bulk translation answers the texts it knows, keyed by digest', async () => {
    const { body } = await sim.json('/api/translate?bulk', {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ lang: 'fr', p: 'signin', q: ['Sign In', 'Password', 'Nothing like this exists', 42] }),
    });
    assert.equal(body.ok, true);
    assert.deepEqual(body.resp, { [md5Units('Sign In')]: 'Se connecter', [md5Units('Password')]: 'Mot de passe' });
    const bad = await sim.json('/api/translate?bulk', { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ lang: 'fr' }) });
    assert.equal(bad.status, 400);
  });

  test('client error reports are printed', async () => {
    const res = await sim.json(`/proc/jserror?msg=${encodeURIComponent('TypeError: x is undefined\n at foo')}&error=${encodeURIComponent('render function')}`);
    assert.equal(res.body.ok, true);
    assert.ok(sim.logs.some((l) => l.includes('client error: TypeError: x is undefined [render function]')));
  });
});
