import { afterEach, describe, expect, it, vi } from 'vitest';
import { createApp } from 'vue';
import { Notify, Quasar } from 'quasar';
import { MAX_MESSAGE_NOTICES, showMessageNotice } from './notices';
import type { MessageNotice } from './listRealtime';

// Notify gets its `create` when the plugin is installed.
createApp({ render: () => null }).use(Quasar, { plugins: { Notify } });

afterEach(() => vi.restoreAllMocks());

const notice = (k: number): MessageNotice => ({ chatId: `c${k}`, name: `Customer ${k}`, text: `message ${k}`, style: 'customer' });

describe('message notices', () => {
  it('a burst keeps only the newest few on screen; one the user closed frees its place', () => {
    const made: { dismiss: ReturnType<typeof vi.fn>; onDismiss?: () => void; message?: string }[] = [];
    vi.spyOn(Notify, 'create').mockImplementation(((opts: { onDismiss?: () => void; message?: string }) => {
      const entry = { dismiss: vi.fn(() => entry.onDismiss?.()), onDismiss: opts.onDismiss, message: opts.message };
      made.push(entry);
      return entry.dismiss;
    }) as unknown as typeof Notify.create);

    for (let k = 0; k < 5; k++) showMessageNotice(notice(k), () => undefined);
    expect(made[0].message).toBe('Customer 0: message 0');
    const closed = () => made.map((m) => m.dismiss.mock.calls.length);
    expect(MAX_MESSAGE_NOTICES).toBe(3);
    expect(closed()).toEqual([1, 1, 0, 0, 0]);

    made[3].onDismiss!(); // the user closed one (or it timed out)
    showMessageNotice(notice(5), () => undefined);
    expect(closed()).toEqual([1, 1, 0, 0, 0, 0]);
    showMessageNotice(notice(6), () => undefined);
    expect(closed()).toEqual([1, 1, 1, 0, 0, 0, 0]);
  });
});
