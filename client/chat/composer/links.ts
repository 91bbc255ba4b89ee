// Long links in the text, and putting a short link in their place.

/** At least 40 non-blank characters after "http://" or "https://". */
const LONG_LINK = /https?:\/\/\S{40,}/i;

/** The first long web address in the text, or '' when there is none. */
export const findLongLink = (text: string): string => LONG_LINK.exec(text)?.[0] ?? '';

/** The text with the first occurrence of `link` replaced by `short`. */
export function replaceLink(text: string, link: string, short: string): string {
  const at = link ? text.indexOf(link) : -1;
  return at < 0 ? text : text.slice(0, at) + short + text.slice(at + link.length);
}

/** The short link appended after a blank, unless the text is empty or already ends with one. */
export const appendLink = (text: string, short: string): string => (text === '' || /\s$/.test(text) ? text + short : `${text} ${short}`);

/** Host name of an address for the notice ("qmr.link"); the address itself when it does not parse. */
export function hostOf(url: string): string {
  try {
    return new URL(url).hostname || url;
  } catch {
    return url;
  }
}
