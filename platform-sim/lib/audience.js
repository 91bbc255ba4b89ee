'use strict';
// The campaign audience answered as `data` with the contact form: phones
// spread over the North American zones of the area-code table, some contacts
// with an explicit zone `tz` (which wins over the phone), some numbers no
// table maps (international or too short). Deterministic, so tests can count.

// [area code, how many] per zone group; the codes are all in the table.
const MAPPED = [
  ['212', 6], ['617', 3], ['416', 2], ['514', 2], // eastern (Montreal counts eastern)
  ['312', 5], ['713', 3], ['204', 1], // central
  ['303', 3], ['602', 2], ['403', 1], // mountain
  ['415', 4], ['206', 2], ['604', 1], // pacific
  ['907', 1], ['808', 1], // Alaska & Hawaii
  ['306', 1], // Regina: in the table, counted with "other" regions
];

const FIRST = ['Avery', 'Blake', 'Casey', 'Dana', 'Elliot', 'Frankie', 'Gray', 'Harper', 'Indy', 'Jules', 'Kai', 'Logan'];
const LAST = ['Stone', 'Rivers', 'Park', 'Quinn', 'Moss', 'Lane', 'Hale', 'Ford'];

function audienceContacts() {
  const out = [];
  let k = 0;
  const add = (extra) => {
    const n = `${FIRST[k % FIRST.length]} ${LAST[Math.floor(k / FIRST.length) % LAST.length]}`;
    out.push({ id: `aud${String(k + 1).padStart(3, '0')}`, n, ...extra });
    k += 1;
  };
  for (const [code, count] of MAPPED) {
    for (let i = 0; i < count; i++) {
      const line = String(1000 + k * 37).slice(-4);
      // Phones written the ways contacts carry them: with +1, bare ten digits, punctuated.
      const forms = [`+1${code}555${line}`, `${code}555${line}`, `(${code}) 555-${line}`];
      add({ p: forms[k % 3] });
    }
  }
  // An explicit zone decides over the phone.
  add({ p: '+12125550999', tz: 'Europe/London' });
  add({ p: '+14155550998', tz: 'Asia/Tokyo' });
  add({ p: '+13125550997', tz: 'America/Los_Angeles' });
  // Numbers no table maps, and a zone text that is no zone (the phone decides).
  add({ p: '+442071234567' });
  add({ p: '+61291234567' });
  add({ p: '555-0100' });
  add({ p: '+13035550996', tz: 'Mars/Olympus_Mons' });
  return out;
}

module.exports = { audienceContacts };
