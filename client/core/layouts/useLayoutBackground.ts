// Paints the chosen background on the layout's background element and picks
// dark or light rail items to go with it.

import { onBeforeUnmount, ref, watch, type Ref } from 'vue';
import { useGlobalStore } from '../stores/global';
import { backgroundCss, chooseBackground, DARK_ITEMS, isOpaqueColour, LIGHT_ITEMS, wantsDarkItems } from './background';

export const LOADED_POLL_MS = 400;

export function useLayoutBackground(element: Ref<HTMLElement | null>) {
  const global = useGlobalStore();
  const ready = ref(false);
  let poll: ReturnType<typeof setTimeout> | null = null;

  function paint(): void {
    const bg = chooseBackground(global.gvars);
    const el = element.value;
    if (el) {
      const css = backgroundCss(bg);
      el.style.cssText = css;
      let colourText = bg?.t === 'i' ? '' : css;
      if (bg?.t === 'g' || bg?.t === 'p' || !bg) {
        const computed = getComputedStyle(el).backgroundColor;
        if (isOpaqueColour(computed)) colourText = 'background-color: ' + computed;
      }
      const dark = wantsDarkItems(bg?.m ?? 'auto', colourText);
      global.themeDarkItems = dark;
      global.themeItemsColor = dark ? DARK_ITEMS : LIGHT_ITEMS;
    }
    ready.value = true;
  }

  function apply(): void {
    if (poll) clearTimeout(poll);
    poll = null;
    if (!global.gLoaded) {
      poll = setTimeout(apply, LOADED_POLL_MS);
      return;
    }
    paint();
  }

  watch(() => global.themeI, apply);
  watch(() => global.gLoaded, (loaded) => loaded && apply());
  onBeforeUnmount(() => poll && clearTimeout(poll));
  return { ready, apply };
}
