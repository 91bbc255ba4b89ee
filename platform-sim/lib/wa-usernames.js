'use strict';
// How the simulator's stand-in for Meta treats WhatsApp usernames (see README):
// which names are taken, kept for a Facebook Page, or rate-limited, and which
// writes Meta refuses.

const NAME = /^[a-z0-9_][a-z0-9._]{1,33}[a-z0-9_]$/;
const TAKEN = new Set(['shop', 'coffee', 'support', 'harbour']);
const PAGE_LINKED = new Set(['harbourandpine']);
// Names starting with this are answered as rate-limited.
const RATE_LIMITED_PREFIX = 'slow';
// Usernames Meta will not release yet (a removal is refused).
const LOCKED = new Set(['harbourpine']);

function availability(name) {
  if (!NAME.test(name)) return { ok: true, available: false, reason: 'format', err: 'Username format is not accepted by Meta.' };
  if (name.startsWith(RATE_LIMITED_PREFIX)) return { ok: true, available: false, reason: 'rate_limited', err: 'Meta Rate Limit: this number changed its username recently.' };
  if (PAGE_LINKED.has(name)) return { ok: true, available: false, reason: 'fb_page_linked', err: `@${name} is reserved for the matching Facebook Page.` };
  if (TAKEN.has(name)) return { ok: true, available: false, err: `@${name} is already taken on WhatsApp.` };
  return { ok: true, available: true, status: 'RESERVED' };
}

// The refusal text for writing `next` (without "@"; "" removes) over the channel's username, or null.
function writeRefusal(current, next) {
  const had = String(current || '').replace(/^@/, '');
  if (!next && LOCKED.has(had)) return 'Meta Rate Limit: this username was changed recently and cannot be removed for 14 days.';
  if (next && PAGE_LINKED.has(next)) return 'Reserved for the owner of the matching Facebook Page. Link your number to that Facebook Page first.';
  if (next && TAKEN.has(next)) return `@${next} is already taken on WhatsApp.`;
  return null;
}

module.exports = { availability, writeRefusal, TAKEN, PAGE_LINKED, LOCKED, RATE_LIMITED_PREFIX };
