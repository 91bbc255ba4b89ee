'use strict';
// Web-chat widgets: creating one ("addweb2"), publishing its settings
// ("pubwebjson", kept as the channel's `prefs`), the widget script a site
// embeds ("/live/<id>"), a demo page carrying it ("/webchat-demo/<id>") and the
// visitor's message, which arrives as a web-chat conversation.

const { httpError, requireUser } = require('../router');
const { isAdmin, viewersOf } = require('../access');
const { newId, nowSec, findOrCreateConversation, addInbound } = require('../state');
const { newMessageFrame } = require('./control');

const WEB_CODES = ['w', 'web'];
const findWidget = (state, id) => state.channels.find((c) => WEB_CODES.includes(c.c) && (c.oc === id || c.id === id));

// The widget's look, by the same rules as the studio's preview.
const WIDGET_SCRIPT = String.raw`(function () {
  var S = __SETTINGS__, ID = __ID__, ORIGIN = __ORIGIN__;
  if (!S) return;
  function bg(cp, op) {
    if (!(op < 100) || typeof cp !== 'string' || cp.charAt(0) !== '#') return cp;
    var h = cp.slice(1);
    if (/^[0-9a-f]{3}$/i.test(h)) h = h.replace(/(.)/g, '$1$1');
    if (!/^[0-9a-f]{6}$/i.test(h)) return cp;
    return 'rgba(' + parseInt(h.slice(0, 2), 16) + ', ' + parseInt(h.slice(2, 4), 16) + ', ' + parseInt(h.slice(4, 6), 16) + ', ' + op / 100 + ')';
  }
  var box = S.launcherSize === 'compact' ? 44 : S.launcherSize === 'spacious' ? 60 : 52;
  var side = S.l === 'left' ? 'left' : 'right';
  var el = function (tag, css, text) { var e = document.createElement(tag); e.style.cssText = css || ''; if (text) e.textContent = text; return e; };
  var launcher = el('button', 'position:fixed;bottom:20px;' + side + ':20px;width:' + box + 'px;height:' + box + 'px;border:0;cursor:pointer;font:inherit;' +
    'border-radius:' + (S.ic ? '50%' : S.r + 'px') + ';box-shadow:' + (S.s ? '0 4px 14px rgba(0,0,0,0.22)' : 'none') + ';color:' + S.cs + ';z-index:2147483000');
  launcher.style.background = bg(S.cp, S.launcherOpacity);
  launcher.setAttribute('aria-label', S.b || 'Chat');
  launcher.setAttribute('data-quillmere-launcher', ID);
  launcher.appendChild(el('span', 'opacity:' + S.iconOpacity / 100, '\u2709'));
  var win = el('div', 'position:fixed;bottom:' + (box + 36) + 'px;' + side + ':20px;width:300px;background:#fff;display:none;flex-direction:column;overflow:hidden;z-index:2147483000;' +
    'font-family:' + S.f + ';border-radius:' + S.r + 'px;box-shadow:' + (S.s ? '0 10px 30px rgba(0,0,0,0.18)' : '0 2px 10px rgba(0,0,0,0.08)'));
  win.setAttribute('data-quillmere-window', ID);
  win.setAttribute('role', 'dialog');
  var head = el('div', 'padding:12px 14px;background:' + S.cp + ';color:' + S.cs, S.t || 'Quillmere');
  var log = el('div', 'padding:14px;min-height:120px');
  log.appendChild(el('div', 'background:#f1f3f6;border-radius:12px;padding:8px 12px;display:inline-block', S.g || 'Hi, how may we help you today?'));
  var formEl = el('form', 'display:flex;border-top:1px solid #e6e8ec');
  var input = el('input', 'flex:1;border:0;padding:10px 14px;font:inherit');
  input.placeholder = 'Type a message...';
  input.setAttribute('aria-label', 'Message');
  var send = el('button', 'border:0;background:' + S.cp + ';color:' + S.cs + ';padding:0 14px;cursor:pointer', 'Send');
  send.type = 'submit';
  formEl.appendChild(input); formEl.appendChild(send);
  win.appendChild(head); win.appendChild(log); win.appendChild(formEl);
  win.appendChild(el('div', 'text-align:center;font-size:12px;color:#777;padding:4px 0 8px', 'We chat with Quillmere'));
  launcher.onclick = function () { win.style.display = win.style.display === 'none' ? 'flex' : 'none'; };
  var visitor = 'visitor-' + Math.random().toString(36).slice(2, 10);
  formEl.onsubmit = function (ev) {
    ev.preventDefault();
    var text = input.value.trim();
    if (!text) return;
    input.value = '';
    var mine = el('div', 'text-align:right;margin-top:8px', text);
    log.appendChild(mine);
    fetch(ORIGIN + '/webchat/' + encodeURIComponent(ID) + '/message', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ visitor: visitor, text: text }) })
      .then(function (r) { mine.setAttribute('data-state', r.ok ? 'sent' : 'failed'); })
      .catch(function () { mine.setAttribute('data-state', 'failed'); });
  };
  document.body.appendChild(win);
  document.body.appendChild(launcher);
})();
`;

// JSON inside a script: "<" escaped so a value cannot close the element.
const scriptJson = (v) => JSON.stringify(v).replace(/</g, '\\u003c').replace(/\u2028/g, '\\u2028').replace(/\u2029/g, '\\u2029');
const escapeHtml = (s) => String(s).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);

function send(res, status, type, body) {
  res.writeHead(status, { 'Content-Type': `${type}; charset=utf-8`, 'Content-Length': Buffer.byteLength(body), 'Cache-Control': 'no-store', 'X-Content-Type-Options': 'nosniff' });
  res.end(body);
}

function originOf(ctx) {
  return `http://${ctx.req.headers.host || `127.0.0.1:${ctx.sim.port}`}`;
}

function register(router, sim) {
  // Failures a test asked for through "/__sim/webchat".
  const faults = () => (sim.state.webchatFaults ||= {});
  module.exports.registerControl(router, sim);

  router.add('GET', '/proc/chan?a=addweb2', (ctx) => {
    const user = requireUser(ctx);
    if (!isAdmin(user)) throw httpError(403, 'Only administrators can manage channels');
    const { state } = sim;
    if (faults().createWithoutId) {
      delete faults().createWithoutId;
      return { ok: false, err: 'Widget limit reached' };
    }
    const id = newId();
    const inbox = state.inboxes[0];
    const chan = { id, c: 'w', n: 'Website Live Chat', oc: `wc-${id.slice(-10)}`, g: inbox.id, gn: inbox.n, d: nowSec(), du: [], prefs: {} };
    state.channels.push(chan);
    return { ok: true, ...chan };
  });

  router.add('POST', '/proc/chan?a=pubwebjson', 'json', async (ctx) => {
    const user = requireUser(ctx);
    if (!isAdmin(user)) throw httpError(403, 'Only administrators can manage channels');
    const chan = findWidget(sim.state, String(ctx.query.i || ''));
    if (!chan) return { ok: false, err: 'Widget not found' };
    const body = await ctx.body();
    if (faults().failPublish) {
      delete faults().failPublish;
      return { status: 500, json: { ok: false, err: 'publish failed' } };
    }
    if (!body || typeof body !== 'object' || Array.isArray(body)) throw httpError(400, 'settings must be a JSON object');
    chan.prefs = { ...body };
    return { ok: true };
  });

  router.add('GET', '/live/*', (ctx) => {
    const id = decodeURIComponent(ctx.rest);
    const chan = findWidget(sim.state, id);
    const settings = chan ? { ...DEFAULTS, ...(chan.prefs || {}) } : null;
    const js = WIDGET_SCRIPT.replace('__SETTINGS__', scriptJson(settings)).replace('__ID__', scriptJson(id)).replace('__ORIGIN__', scriptJson(originOf(ctx)));
    send(ctx.res, chan ? 200 : 404, 'text/javascript', chan ? js : '/* unknown widget */');
  });

  router.add('GET', '/webchat-demo/*', (ctx) => {
    const id = decodeURIComponent(ctx.rest);
    const chan = findWidget(sim.state, id);
    if (!chan) return send(ctx.res, 404, 'text/html', '<!doctype html><title>Unknown widget</title><p>Unknown widget</p>');
    const page = `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>${escapeHtml(chan.n || 'Web chat')} demo</title></head>
<body style="font-family:sans-serif;margin:40px"><h1>Web chat demo</h1><p>This page carries the widget "${escapeHtml(chan.n || id)}" as a website would.</p>
<script type="text/javascript" data-cfasync="false" async="true" src="/live/${encodeURIComponent(id)}"></script></body></html>`;
    send(ctx.res, 200, 'text/html', page);
  });

  // A visitor's message through the widget: a web-chat conversation in the widget's inbox.
  router.add('POST', '/webchat/*', 'json', async (ctx) => {
    const [id, tail] = ctx.rest.split('/');
    if (tail !== 'message') throw httpError(404, 'unknown widget request');
    const { state } = sim;
    const chan = findWidget(state, decodeURIComponent(id));
    if (!chan) throw httpError(404, 'unknown widget');
    const body = await ctx.body();
    const text = typeof body.text === 'string' ? body.text.trim().slice(0, 4000) : '';
    const visitor = typeof body.visitor === 'string' && /^[\w-]{1,64}$/.test(body.visitor) ? body.visitor : '';
    if (!text || !visitor) throw httpError(400, 'visitor and text are required');
    const { row } = findOrCreateConversation(state, { channel: chan.c, handle: visitor, name: 'Website visitor' });
    row.oc = chan.oc;
    row.g = chan.g;
    row.gr = [chan.g];
    const { message } = addInbound(state, { conversation: row.id, text });
    sim.realtime.sendToUsers(state.org.id, viewersOf(state, row), newMessageFrame(row, message));
    return { ok: true };
  });
}

const DEFAULTS = { t: 'Chat with us', g: 'Hi there! How can we help you today?', b: 'Chat with us', cp: '#00c5cd', cs: '#ffffff', l: 'right', f: 'Helvetica', s: true, ic: true, r: 14, launcherIcon: 'chat', launcherOpacity: 100, iconOpacity: 100, launcherSize: 'standard' };

module.exports = { register, DEFAULTS };

// Failures for tests: POST /__sim/webchat { createWithoutId, failPublish, refuseUpdate: "n"|"g"|"st"|"du" }.
module.exports.registerControl = function registerControl(router, sim) {
  router.add('POST', '/__sim/webchat', async (ctx) => {
    const body = await ctx.body();
    const f = (sim.state.webchatFaults ||= {});
    if (body.createWithoutId) f.createWithoutId = true;
    if (body.failPublish) f.failPublish = true;
    if (typeof body.refuseUpdate === 'string') f.refuseUpdate = body.refuseUpdate;
    return { ok: true, faults: { ...f } };
  });
};
