'use strict';
// Contact fields the platform stores in more than one form: tags as a list,
// objects, "||" text, an object's values or one value; owners as a list, a
// JSON list text, or comma or bar separated text.

function tagIdsOf(contact) {
  const v = contact.t !== undefined && contact.t !== null && contact.t !== '' ? contact.t : contact.tags;
  const one = (x) => (x && typeof x === 'object' ? x.i ?? x.id ?? x.n : x);
  let list;
  if (Array.isArray(v)) list = v.map(one);
  else if (typeof v === 'string') list = v.split('||');
  else if (v && typeof v === 'object') list = Object.values(v).map(one);
  else if (v === undefined || v === null) list = [];
  else list = [v];
  return list.map((x) => String(x ?? '').trim()).filter(Boolean);
}

function ownerIdsOf(contact) {
  const v = contact.ow;
  if (Array.isArray(v)) return v.map((x) => String(x).trim()).filter(Boolean);
  if (typeof v !== 'string') return [];
  const text = v.trim();
  if (text.startsWith('[')) {
    try {
      const parsed = JSON.parse(text);
      if (Array.isArray(parsed)) return parsed.map((x) => String(x).trim()).filter(Boolean);
    } catch {
      /* not JSON after all: read it as separated text */
    }
  }
  return text.split(/[,|]/).map((x) => x.replace(/[[\]"]/g, '').trim()).filter(Boolean);
}

module.exports = { tagIdsOf, ownerIdsOf };
