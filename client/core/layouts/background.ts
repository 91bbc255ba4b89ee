// Which background the layout paints and whether the rail's items are drawn
// dark or light on it.

import { GRADIENTS, PATTERNS, SOLIDS } from '../stores/backgrounds';
import type { Background, Gvars } from '../stores/gvars';

export const DARK_ITEMS = '#434343';
export const LIGHT_ITEMS = '#fefefe';

/** The user's background unless the organisation forbids it or there is none; else the organisation's. */
export function chooseBackground(g: Gvars): Background | undefined {
  const userAllowed = g.ALLOW_USER_BG !== false && g.allowUserBg !== false;
  if (userAllowed && g.BGu) return g.BGu;
  return g.BGo ?? undefined;
}

/** The CSS text for a background; an image gives "background: url(…)". */
export function backgroundCss(bg: Background | undefined): string {
  const h = bg?.h ?? 0;
  switch (bg?.t) {
    case 's':
      return 'background: ' + (SOLIDS[h] ?? SOLIDS[0]);
    case 'g':
      return GRADIENTS[h] ?? GRADIENTS[0];
    case 'i':
      return 'background: url(' + (bg.i ?? '') + ')';
    case 'p':
      return PATTERNS[h] ?? PATTERNS[0];
    case 'c':
      return bg.c ?? '';
    default:
      return GRADIENTS[0];
  }
}

type Rgb = [number, number, number];

function hexToRgb(hex: string): Rgb | null {
  let h = hex.replace('#', '');
  if (h.length === 3) h = [...h].map((c) => c + c).join('');
  if (!/^[0-9a-f]{6}$/i.test(h)) return null;
  return [parseInt(h.slice(0, 2), 16), parseInt(h.slice(2, 4), 16), parseInt(h.slice(4, 6), 16)];
}

function average(colours: Rgb[]): Rgb | null {
  if (colours.length === 0) return null;
  const sum = colours.reduce((a, c) => [a[0] + c[0], a[1] + c[1], a[2] + c[2]] as Rgb, [0, 0, 0] as Rgb);
  return [sum[0] / colours.length, sum[1] / colours.length, sum[2] / colours.length];
}

const RGB = /rgba?\(\s*(\d+(?:\.\d+)?)\s*,\s*(\d+(?:\.\d+)?)\s*,\s*(\d+(?:\.\d+)?)/gi;
const HEX6 = /#[0-9a-f]{6}\b/gi;

/** The colour that stands for a CSS text, or null when it names none. */
export function representativeColour(css: string): Rgb | null {
  const bgColour = /background-color\s*:\s*(#[0-9a-f]{3,6}\b|rgba?\([^)]*\))/i.exec(css);
  if (bgColour) {
    const v = bgColour[1];
    if (v.startsWith('#')) return hexToRgb(v);
    const m = [...v.matchAll(RGB)][0];
    if (m) return [Number(m[1]), Number(m[2]), Number(m[3])];
  }
  const vars = [...css.matchAll(/--c\d\s*:\s*(#[0-9a-f]{6})\b/gi)].map((m) => hexToRgb(m[1])).filter((c): c is Rgb => !!c);
  if (vars.length) return average(vars);
  const rgbs = [...css.matchAll(RGB)].map((m) => [Number(m[1]), Number(m[2]), Number(m[3])] as Rgb);
  if (rgbs.length) return average(rgbs);
  const hexes = [...css.matchAll(HEX6)].map((m) => hexToRgb(m[0])).filter((c): c is Rgb => !!c);
  return average(hexes);
}

export function luminance([r, g, b]: Rgb): number {
  const lin = (v: number) => {
    const c = v / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

/** True when the rail's items should be dark (the background is light). */
export function wantsDarkItems(mode: string | undefined, css: string): boolean {
  if (mode === 'dark') return true;
  if (mode === 'light') return false;
  if (!css) return true; // an image: its colours are unknown
  const colour = representativeColour(css);
  return colour === null ? true : luminance(colour) > 0.179;
}

/** Whether a computed background colour is a real colour rather than "transparent". */
export function isOpaqueColour(value: string | null | undefined): boolean {
  if (!value || value === 'transparent') return false;
  const m = /rgba\([^)]*,\s*([\d.]+)\s*\)/.exec(value);
  return !m || Number(m[1]) > 0;
}
