// Choices offered by the preferences screen.

/** "HH:MM" on a 24-hour clock, as the quiet-hours rule reads it. */
export const isTimeOfDay = (value: string): boolean => /^(?:[01]\d|2[0-3]):[0-5]\d$/.test(value);

const COMMON_DELAYS = [0, 15, 30, 60, 120, 300];

/** How long the platform may hold mobile pushes: the usual choices, plus the stored value when it is another. */
export function delayChoices(current: number): number[] {
  const all = new Set(COMMON_DELAYS);
  if (Number.isInteger(current) && current >= 0) all.add(current);
  return [...all].sort((a, b) => a - b);
}

/** The time zones the browser knows, with the browser's own and "America/New_York" always among them. */
export function allTimeZones(intl: typeof Intl = Intl): string[] {
  const known = (intl as unknown as { supportedValuesOf?: (key: string) => string[] }).supportedValuesOf?.('timeZone') ?? [];
  const zones = new Set(known);
  try {
    const own = intl.DateTimeFormat().resolvedOptions().timeZone;
    if (own) zones.add(own);
  } catch {
    // no zone information: the list still offers the default
  }
  zones.add('America/New_York');
  zones.add('UTC');
  return [...zones].sort();
}

