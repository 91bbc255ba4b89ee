import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createApp, defineComponent, h, onErrorCaptured } from 'vue';
import { installErrorReporting, reportPageError } from './errors';

let sent: string[];

beforeEach(() => {
  sent = [];
  vi.stubGlobal('fetch', vi.fn(async (url: string) => {
    sent.push(url);
    throw new TypeError('Failed to fetch'); // a lost report must not raise again
  }));
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const query = (url: string) => Object.fromEntries(new URL(url, 'http://x').searchParams);

const Broken = defineComponent({
  name: 'BrokenWidget',
  setup() {
    return () => {
      throw new Error('render failed');
    };
  },
});

function mount(root: ReturnType<typeof defineComponent>) {
  const app = createApp(root);
  installErrorReporting(app);
  app.mount(document.createElement('div'));
  return app;
}

describe('client error reports', () => {
  it('the application-wide handler logs "VUE ERROR:" and reports the stack and where', async () => {
    mount(defineComponent({ render: () => h(Broken) }));
    await Promise.resolve();
    expect(console.error).toHaveBeenCalledWith('VUE ERROR:', expect.any(Error), 'render function');
    expect(sent).toHaveLength(1);
    expect(sent[0].startsWith('/proc/jserror?')).toBe(true);
    const q = query(sent[0]);
    expect(q.msg).toContain('Error: render failed');
    expect(q.msg).toContain('errors.test.ts'); // the stack, not only the text
    expect(q.error).toBe('render function');
  });

  it('a page\'s own capture reports with its source and stops the error there', async () => {
    mount(
      defineComponent({
        setup() {
          onErrorCaptured(reportPageError);
          return () => h(Broken);
        },
      }),
    );
    await Promise.resolve();
    expect(sent).toHaveLength(1);
    expect(query(sent[0])).toEqual({
      src: 'PageErrorCaptured',
      err: 'Error: render failed',
      vm: 'BrokenWidget',
      info: 'render function',
    });
    expect(console.error).not.toHaveBeenCalledWith('VUE ERROR:', expect.anything(), expect.anything());
  });

  it('reports thrown non-errors as text', () => {
    expect(reportPageError({ toString: () => 'odd' }, null, 'setup function')).toBe(false);
    expect(query(sent[0])).toMatchObject({ err: 'odd', vm: '', info: 'setup function' });
  });
});
