// Mounts a component the way the client's root does (Quasar with Notify, the
// given Pinia, `$w`), into a fresh element of the document. Dialogs and menus
// draw into the document body, so tests look there rather than in the element.

import { createApp, h, nextTick, type Component } from 'vue';
import { Notify, Quasar, type QNotifyCreateOptions } from 'quasar';
import type { Pinia } from 'pinia';

const mounted: Array<() => void> = [];

/** Every notification raised since the last mount, as its options. */
export const notified: QNotifyCreateOptions[] = [];

export function mountComponent(component: Component, pinia: Pinia, props: Record<string, unknown> = {}): HTMLElement {
  const el = document.createElement('div');
  document.body.appendChild(el);
  const app = createApp({ render: () => h(component, props) });
  app.use(Quasar, { plugins: { Notify } });
  app.use(pinia);
  app.config.globalProperties.$w = (s: unknown) => String(s);
  // Notify's container lives for the whole file, so notices are recorded here
  // (both through `$q.notify` and `Notify.create`) rather than read off the page.
  const create = Notify.create;
  const recording = Object.assign((opts: QNotifyCreateOptions) => {
    notified.push(opts);
    return create(opts);
  }, create);
  Notify.create = recording;
  app.config.globalProperties.$q.notify = recording;
  notified.length = 0;
  app.mount(el);
  mounted.push(() => {
    app.unmount();
    el.remove();
  });
  return el;
}

/** Unmounts everything mounted so far and empties the body (call in afterEach). */
export function unmountAll(): void {
  for (const unmount of mounted.splice(0)) unmount();
}

/** Lets promises, timers of zero and Vue's updates run. */
export async function settle(rounds = 5): Promise<void> {
  for (let i = 0; i < rounds; i++) {
    await new Promise((resolve) => setTimeout(resolve, 0));
    await nextTick();
  }
}

export const byTestId = (id: string, root: ParentNode = document.body) => root.querySelector<HTMLElement>(`[data-testid="${id}"]`);

/** The input with the test id (Quasar puts it on the native input), or the one inside that element. */
export function inputOf(id: string, root: ParentNode = document.body): HTMLInputElement {
  const el = byTestId(id, root);
  const input = el instanceof HTMLInputElement ? el : el?.querySelector('input');
  if (!input) throw new Error(`no input "${id}"`);
  return input;
}

/** Types into the input with the test id. */
export function typeInto(id: string, text: string, root: ParentNode = document.body): void {
  const input = inputOf(id, root);
  input.value = text;
  input.dispatchEvent(new Event('input'));
}

/** Clicks the first button or item whose text is exactly `text`. */
export function clickText(text: string, root: ParentNode = document.body): void {
  const candidates = root.querySelectorAll<HTMLElement>('button, .q-item, .q-btn');
  const target = [...candidates].find((e) => e.textContent?.trim() === text);
  if (!target) throw new Error(`nothing to click reads "${text}"`);
  target.click();
}

/** The messages of the notifications raised since the last mount. */
export const notices = () => notified.map((n) => n.message);
