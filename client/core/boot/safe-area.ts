// The bottom safe-area inset (the home indicator of phones), measured with a
// hidden probe and published as the CSS variable --safe-area-inset-bottom.

export function measureSafeAreaBottom(androidMobileHost: boolean): number {
  const probe = document.createElement('div');
  probe.style.cssText =
    'position:fixed;left:0;bottom:0;width:0;height:0;visibility:hidden;pointer-events:none;padding-bottom:env(safe-area-inset-bottom, 0px)';
  document.body.appendChild(probe);
  const px = parseFloat(getComputedStyle(probe).paddingBottom) || 0;
  probe.remove();
  // Android web views report 0 while drawing under the navigation bar.
  return px === 0 && androidMobileHost ? 48 : px;
}

/** Publishes the inset now and on every resize; returns the listener's removal. */
export function trackSafeArea(androidMobileHost: boolean): () => void {
  const apply = () =>
    document.documentElement.style.setProperty('--safe-area-inset-bottom', `${measureSafeAreaBottom(androidMobileHost)}px`);
  apply();
  window.addEventListener('resize', apply);
  return () => window.removeEventListener('resize', apply);
}
