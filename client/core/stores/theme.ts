// The background catalogues and the current theme choice.

import { defineStore } from 'pinia';
import { computed, ref, toRef } from 'vue';
import { useGlobalStore } from './global';
import { GRADIENTS, PATTERNS, SOLIDS } from './backgrounds';

export const DARK_ITEMS = '#1d1d1d';
export const LIGHT_ITEMS = '#fefefe';

export const useThemeStore = defineStore('themestore', () => {
  const gradient = GRADIENTS;
  const solid = SOLIDS;
  const pattern = PATTERNS;
  const themeId = ref<number | string>(0);
  const themeI = ref(0);
  const themeType = ref('g');
  const themeDarkItems = ref(false);
  const themeItemsColor = ref(LIGHT_ITEMS);
  const customWallpaperUrl = ref('');
  // The same flag as the global store's, which the root component keeps current.
  const wideScreen = toRef(useGlobalStore(), 'wideScreen');

  const isDark = computed(() => themeDarkItems.value);
  const currentTheme = computed(() => ({
    id: themeId.value,
    type: themeType.value,
    itemsColor: themeItemsColor.value,
    darkItems: themeDarkItems.value,
  }));

  function setTheme(id: number | string, type = 'g'): void {
    themeId.value = id;
    themeType.value = type;
    themeI.value++;
  }

  function updateColors(dark = false, color?: string): void {
    themeDarkItems.value = dark;
    themeItemsColor.value = color || (dark ? DARK_ITEMS : LIGHT_ITEMS);
  }

  function setCustomWallpaper(url?: string | null): void {
    customWallpaperUrl.value = url || '';
    themeType.value = url ? 'i' : 'g';
  }

  function toggleDarkItems(): void {
    themeDarkItems.value = !themeDarkItems.value;
    themeItemsColor.value = themeDarkItems.value ? DARK_ITEMS : LIGHT_ITEMS;
  }

  return {
    gradient,
    solid,
    pattern,
    themeId,
    themeI,
    themeType,
    themeDarkItems,
    themeItemsColor,
    customWallpaperUrl,
    wideScreen,
    isDark,
    currentTheme,
    setTheme,
    updateColors,
    setCustomWallpaper,
    toggleDarkItems,
  };
});
