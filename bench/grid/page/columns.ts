// The columns both benchmark pages show (label → row key), as the developer grid page does.
export const COLUMNS: Record<string, string> = {
  Name: 'n',
  Phone: 'p',
  Channel: 'c',
  Tags: 't',
  Date: 'd',
  City: 'city',
  Rank: 'rank',
  Primary: 'primary',
  IP: 'ip',
};
