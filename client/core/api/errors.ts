// Client error reports to the platform. The report is a plain GET; its
// answer is ignored and a failure to send it is swallowed, so reporting can
// never raise a second error.

import type { App, ComponentPublicInstance } from 'vue';

const enc = encodeURIComponent;

function send(query: string): void {
  try {
    void fetch('/proc/jserror?' + query).catch(() => {});
  } catch {
    /* fetch unavailable */
  }
}

function plainText(err: unknown): string {
  try {
    return String(err);
  } catch {
    return 'unprintable error';
  }
}

const stackOrText = (err: unknown) => (err instanceof Error && err.stack) || plainText(err);

function componentText(vm: ComponentPublicInstance | null | undefined): string {
  if (!vm) return '';
  const opts = vm.$options as { name?: string; __name?: string } | undefined;
  const name = opts?.name || opts?.__name;
  if (name) return name;
  try {
    return String(vm);
  } catch {
    return 'component';
  }
}

/** Installs the application-wide error handler: logs "VUE ERROR:" and reports to the platform. */
export function installErrorReporting(app: App): void {
  app.config.errorHandler = (err, _instance, info) => {
    console.error('VUE ERROR:', err, info);
    send('msg=' + enc(stackOrText(err)) + '&error=' + enc(info));
  };
}

/**
 * A page's own capture of errors raised inside its components. Use as
 * `onErrorCaptured(reportPageError)`: it reports the error and returns false,
 * so the error is not passed on to the application-wide handler.
 */
export function reportPageError(
  err: unknown,
  vm: ComponentPublicInstance | null | undefined,
  info: string,
): false {
  send(
    'src=PageErrorCaptured&err=' + enc(plainText(err)) + '&vm=' + enc(componentText(vm)) +
      '&info=' + enc(info),
  );
  return false;
}
