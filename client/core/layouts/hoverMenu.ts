// A menu that opens on hover and closes 150 ms after the pointer leaves;
// coming back within that time keeps it open.

import { onBeforeUnmount, ref } from 'vue';

export const HOVER_CLOSE_MS = 150;

export function useHoverMenu() {
  const open = ref(false);
  let timer: ReturnType<typeof setTimeout> | null = null;
  const cancel = () => {
    if (timer) clearTimeout(timer);
    timer = null;
  };
  function enter(): void {
    cancel();
    open.value = true;
  }
  function leave(): void {
    cancel();
    timer = setTimeout(() => {
      open.value = false;
      timer = null;
    }, HOVER_CLOSE_MS);
  }
  function toggle(): void {
    cancel();
    open.value = !open.value;
  }
  function close(): void {
    cancel();
    open.value = false;
  }
  onBeforeUnmount(cancel);
  return { open, enter, leave, toggle, close };
}
