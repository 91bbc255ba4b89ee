import { afterEach, describe, expect, it } from 'vitest';
import { createPinia } from 'pinia';
import ChannelBanners from './ChannelBanners.vue';
import ChannelEditorDialog from './ChannelEditorDialog.vue';
import { byTestId, mountComponent, settle, unmountAll } from '../tests/unit/mountComponent';
import { deriveChannelFields, type ChannelRow } from './channelRecords';

const NOW = Math.floor(Date.now() / 1000);
const HOSTILE = '<img src=x onerror="window.__hit=1">';

afterEach(unmountAll);

describe('channel names from the platform render as text', () => {
  it('in the banners', async () => {
    const list = deriveChannelFields(
      [
        { id: 'a', c: 'tw', oc: '4155550177', n: HOSTILE, d: NOW - 60 },
        { id: 'b', c: 'sig', oc: '4155550199', n: HOSTILE, st: 'Disconnected' },
        { id: 'c', c: 'rcs', oc: '4155550188', n: HOSTILE, st: 'Reviewing' },
      ] as ChannelRow[],
      NOW,
    );
    const el = mountComponent(ChannelBanners, createPinia(), { list, tick: NOW });
    await settle();
    for (const id of ['banner-provisioning', 'banner-signal', 'banner-rcs']) {
      expect(byTestId(id, el)?.textContent).toContain(HOSTILE);
    }
    expect(el.querySelector('img')).toBeNull();
  });

  it('in the editor, whose Signal PIN stays masked', async () => {
    const [row] = deriveChannelFields([{ id: 'b', c: 'sig', oc: HOSTILE, n: HOSTILE, sig_reg_pin: '482913' }] as ChannelRow[], NOW);
    mountComponent(ChannelEditorDialog, createPinia(), { modelValue: true, row, inboxes: [], orgLogo: '', syncing: false });
    await settle();
    expect(byTestId('editor-address')?.textContent).toContain(HOSTILE);
    expect(byTestId('channel-editor')?.querySelector('img')).toBeNull();
    expect(document.body.innerHTML).not.toContain('482913');
    expect(byTestId('editor-avatar')?.textContent).toContain('No logo set in Organization Profile');
  });
});
