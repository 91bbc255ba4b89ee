'use strict';
// Thread content beyond plain text: small media files generated in memory,
// rich demo messages (voice note with transcript, picture, document, payment
// request, social cards, an HTML e-mail, a system note, a teammate reply)
// mixed into a few demo conversations, and long generated threads for load
// tests.

const { newId } = require('./state');

const MEDIA_PATH = '/clientfiles/media/';

// ---- media files ------------------------------------------------------------------

// A short mono 16-bit WAV: a voice-like hum whose loudness rises and falls like syllables.
function voiceNoteWav(seconds = 3, rate = 8000) {
  const n = seconds * rate;
  const data = Buffer.alloc(n * 2);
  for (let k = 0; k < n; k++) {
    const t = k / rate;
    const syllables = Math.max(0, Math.sin(Math.PI * 3.2 * t)) ** 2;
    const pitch = 140 + 25 * Math.sin(2 * Math.PI * 0.7 * t);
    const v = syllables * (0.6 * Math.sin(2 * Math.PI * pitch * t) + 0.3 * Math.sin(4 * Math.PI * pitch * t));
    data.writeInt16LE(Math.round(v * 9000), k * 2);
  }
  const head = Buffer.alloc(44);
  head.write('RIFF', 0);
  head.writeUInt32LE(36 + data.length, 4);
  head.write('WAVEfmt ', 8);
  head.writeUInt32LE(16, 16);
  head.writeUInt16LE(1, 20); // PCM
  head.writeUInt16LE(1, 22); // mono
  head.writeUInt32LE(rate, 24);
  head.writeUInt32LE(rate * 2, 28);
  head.writeUInt16LE(2, 32);
  head.writeUInt16LE(16, 34);
  head.write('data', 36);
  head.writeUInt32LE(data.length, 40);
  return Buffer.concat([head, data]);
}

const PHOTO_SVG = `<svg xmlns="http://www.w3.org/2000/svg" width="640" height="420" viewBox="0 0 640 420">
<defs><linearGradient id="sky" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#9ec9e8"/><stop offset="1" stop-color="#e9f3fa"/></linearGradient>
<linearGradient id="coat" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#2f6b4f"/><stop offset="1" stop-color="#1d4634"/></linearGradient></defs>
<rect width="640" height="420" fill="url(#sky)"/>
<path d="M0 300 L140 190 L250 270 L360 160 L500 260 L640 200 L640 420 L0 420 Z" fill="#7d9c86"/>
<path d="M0 340 L160 260 L300 330 L460 250 L640 320 L640 420 L0 420 Z" fill="#5a7a63"/>
<path d="M250 120 L300 100 L340 100 L390 120 L420 240 L390 245 L385 330 L255 330 L250 245 L220 240 Z" fill="url(#coat)"/>
<path d="M300 100 L320 140 L340 100" fill="none" stroke="#e8efe9" stroke-width="6"/>
<line x1="320" y1="140" x2="320" y2="325" stroke="#14301f" stroke-width="3"/>
<circle cx="360" cy="175" r="12" fill="#e8c66a"/>
<text x="24" y="396" font-family="Helvetica, Arial, sans-serif" font-size="20" fill="#fff">Harbour &amp; Pine fleece jacket, forest green</text>
</svg>`;

// A one-page PDF with a line of text (offsets computed, so readers accept it).
function cataloguePdf() {
  const stream = 'BT /F1 24 Tf 72 720 Td (Harbour & Pine Outfitters - Catalogue 2025) Tj ET';
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>',
    `<< /Length ${stream.length} >>\nstream\n${stream}\nendstream`,
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
  ];
  let out = '%PDF-1.4\n';
  const offsets = [];
  objects.forEach((body, k) => {
    offsets.push(out.length);
    out += `${k + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const o of offsets) out += `${String(o).padStart(10, '0')} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, 'latin1');
}

let files = null;
// File name -> { type, body }.
function mediaFiles() {
  files ||= {
    'voice-note.wav': { type: 'audio/wav', body: voiceNoteWav() },
    'jacket.svg': { type: 'image/svg+xml', body: Buffer.from(PHOTO_SVG) },
    'story.svg': { type: 'image/svg+xml', body: Buffer.from(PHOTO_SVG.replace('#9ec9e8', '#f4b183').replace('#e9f3fa', '#fde6d2')) },
    'catalogue-2025.pdf': { type: 'application/pdf', body: cataloguePdf() },
  };
  return files;
}

const mediaUrl = (name) => MEDIA_PATH + name;

// ---- demo messages ------------------------------------------------------------------

const userId = (state, email) => (state.users.find((u) => u.email === email) || {}).id;

// Rich messages for some demo conversations, by (channel, n-th conversation of that channel).
function demoMessages(state) {
  const agent = userId(state, 'agent@demo.quillmere.test');
  const theo = userId(state, 'theo@demo.quillmere.test');
  return [
    ['tw', 0, [
      { f: '0', b: 'Audio Note', me: mediaUrl('voice-note.wav'), meta_type: 'audio_note', tr: "Hi, it's Olivia again. Could you call me back about the quote for the fleece jackets? Thanks!", tr_status: 'done', tr_lang: 'en' },
      { s: theo, f: theo, b: 'I can take this one, Aggie — I spoke to Olivia last week.', st: 'delivered' },
      { s: agent, f: agent, b: 'Here is our **2025 catalogue**; the fleece jackets are on page 4.', me: mediaUrl('catalogue-2025.pdf'), st: 'read' },
      { f: '0', b: 'This is the colour we would like:', me: mediaUrl('jacket.svg') },
    ]],
    ['wa', 0, [
      { s: 'system', f: 'system', b: 'Conversation assigned to **Aggie Brennan**.' },
      { s: agent, f: agent, b: '', ty: 'payment', payment: { id: 'pay_demo_1001', amount: 249, currency: 'USD', description: 'Deposit for 25 embroidered fleece jackets', status: 'pending', shortlink: 'https://pay.quillmere.test/p/pay_demo_1001' }, st: 'read' },
      {
        f: '0',
        b: 'Thanks for the quick answer! Before we go ahead I wanted to check a few things with you. We are a rowing club of about forty members and every spring we order matching jackets for the regatta season. Last year the embroidery on the back faded after a few washes, so could you tell me which thread you use and whether the logo can be placed on the left chest instead? We would also need five of the jackets in XXL, and delivery before the 15th of next month would be ideal. Let me know what is possible!',
      },
    ]],
    ['fb', 0, [
      {
        s: agent, f: agent, b: 'Here are this week\'s picks:',
        meta_template: { elements: [
          { title: 'Fleece jacket', subtitle: 'Warm, light, 6 colours', image_url: mediaUrl('jacket.svg'), buttons: [{ type: 'web_url', title: 'View', url: 'https://shop.quillmere.test/fleece' }, { type: 'postback', title: 'Reserve', payload: 'RESERVE_FLEECE' }] },
          { title: 'Rain shell', subtitle: 'Seam-sealed, packable', image_url: mediaUrl('story.svg'), buttons: [{ type: 'postback', title: 'Tell me more', payload: 'MORE_SHELL' }] },
        ] },
        meta_quick_replies: [{ title: 'Sizes', payload: 'SIZES' }, { title: 'Shipping', payload: 'SHIPPING' }],
        st: 'read',
      },
    ]],
    ['ig', 0, [
      { f: '0', b: '', meta_type: 'story_mention', me: mediaUrl('story.svg') },
      { f: '0', b: 'Love the new collection 😍', meta_type: 'story_reply', th: mediaUrl('story.svg') },
    ]],
    ['gm', 0, [
      { f: '0', sub: 'Spring order', b: '<html><body style="font-family:Georgia,serif"><h2 style="color:#2f6b4f">Spring order</h2><p>Hello team,</p><p>Please find our <b>spring order</b> below.</p><table border="1" cellpadding="6" style="border-collapse:collapse"><tr><th>Item</th><th>Qty</th></tr><tr><td>Fleece jacket</td><td>25</td></tr><tr><td>Rain shell</td><td>12</td></tr></table><p>Kind regards,<br>Tomasz</p><script>document.body.innerHTML="script ran"</script></body></html>' },
    ]],
  ];
}

// Adds the demo messages just before the last message of their conversations
// (so rows keep their preview and time), in time order.
function addDemoMessages(state) {
  const byChannel = new Map();
  for (const row of state.conversations.values()) {
    if (!byChannel.has(row.c)) byChannel.set(row.c, []);
    byChannel.get(row.c).push(row);
  }
  for (const [channel, nth, extras] of demoMessages(state)) {
    const row = (byChannel.get(channel) || [])[nth];
    const list = row && state.messages.get(row.id);
    if (!list || !list.length) continue;
    const last = list[list.length - 1];
    const before = list.length > 1 ? list[list.length - 2].d : last.d - 3600;
    const step = Math.max(1, Math.floor((last.d - before) / (extras.length + 1)));
    const added = extras.map((m, k) => {
      const d = before + step * (k + 1);
      return { id: newId(d), c: row.id, d, os: state.org.id, oc: row.c, ...m };
    });
    list.splice(list.length - 1, 0, ...added);
    if (channel === 'fb') {
      row.post_context = { post_thumbnail: mediaUrl('jacket.svg'), post_url: 'https://facebook.example/harbourpine/posts/1', author_name: row.n, comment_text: 'Do these come in green?' };
    }
  }
}

// ---- long threads -------------------------------------------------------------------

const CUSTOMER_LINES = [
  'Hi, is the fleece jacket still available in green?',
  'Great, thank you!',
  'What sizes do you have?',
  'Could you ship it to Halifax?',
  'Perfect. How long does delivery take?',
  'I ordered last week and have not heard anything yet.',
  'Can I pay by bank transfer?',
  'Thanks, that worked!',
];
const AGENT_LINES = [
  'Yes, it is in stock in all sizes from XS to XXL.',
  'We ship to Canada within 5 working days.',
  'I have sent the tracking link to your e-mail address.',
  'Of course — you will find the **size chart** [here](https://shop.quillmere.test/sizes).',
  'Let me check that for you, one moment please.',
  'Your order is packed and leaves the warehouse today.',
];
const LONG_LINE =
  'Thank you for your patience while we looked into this. Our warehouse team confirmed that the parcel left on Monday, but the carrier scanned it at the wrong depot, which is why the tracking page has not changed since. They have re-routed it and expect to deliver it on Thursday; if it does not arrive by Friday we will send a replacement at no cost, and you can keep the first one if it turns up later.';

// `count` messages of a long thread, oldest first, about 40 a day, ending now.
function threadMessages(count, { conversationId, orgId, channel = 'wa', agentId, teammateId, now = Math.floor(Date.now() / 1000) }) {
  const out = [];
  const spacing = Math.round(86400 / 40);
  for (let k = 0; k < count; k++) {
    const d = now - (count - k) * spacing;
    const base = { id: newId(d), c: conversationId, d, os: orgId, oc: channel };
    const who = k % 7;
    if (who < 3) out.push({ ...base, f: '0', b: CUSTOMER_LINES[k % CUSTOMER_LINES.length] });
    else if (who < 6) {
      const b = k % 50 === 5 ? LONG_LINE : AGENT_LINES[k % AGENT_LINES.length];
      out.push({ ...base, s: agentId, f: agentId, b, st: 'read' });
    } else out.push({ ...base, s: teammateId, f: teammateId, b: `Note for the team: follow-up #${k}.`, st: 'delivered' });
    if (k % 97 === 13) Object.assign(out[k], { b: 'This is the colour we would like:', me: mediaUrl('jacket.svg'), s: undefined, f: '0' });
  }
  return out;
}

module.exports = { MEDIA_PATH, mediaFiles, mediaUrl, addDemoMessages, threadMessages, voiceNoteWav };
