import { describe, expect, it, vi } from 'vitest';
import { createMemoryHistory, createRouter } from 'vue-router';
import { preloadRoute } from './index';

describe('preloadRoute', () => {
  it('starts loading the lazy components of the addressed route and of its layout only', () => {
    const layout = vi.fn(() => Promise.resolve({ render: () => null }));
    const signIn = vi.fn(() => Promise.resolve({ render: () => null }));
    const other = vi.fn(() => Promise.resolve({ render: () => null }));
    const router = createRouter({
      history: createMemoryHistory(),
      routes: [
        { path: '/', component: layout, children: [{ path: '/signin', component: signIn }, { path: '/crm', component: other }] },
      ],
    });
    preloadRoute(router, '#/signin?rd=%2Fcrm');
    expect([layout.mock.calls.length, signIn.mock.calls.length, other.mock.calls.length]).toEqual([1, 1, 0]);
    preloadRoute(router, '');
    expect(signIn).toHaveBeenCalledTimes(1);
  });
});
