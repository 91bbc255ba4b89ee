// The snippets store: the organisation's canned responses, loaded once while
// the client runs (the defaults whenever the platform has none), their
// placeholders resolved for a contact, and their use recorded.

import { defineStore } from 'pinia';
import { ref, shallowRef } from 'vue';
import { readAnswer } from '../../core/api';
import { useGlobalStore } from '../../core/stores/global';
import { DEFAULT_SNIPPETS, resolveSnippetTokens as resolveTokens, snippetsOfAnswer, type Snippet, type TokenContact } from './snippets';

export const SNIPPETS_URL = '/proc/canned?a=list';
export const SNIPPET_USE_URL = '/proc/canned?a=use';

export const useSnippetStore = defineStore('snippets', () => {
  const snippets = shallowRef<Snippet[]>([]);
  const snippetsLoaded = ref(false);
  const defaultSnippets = DEFAULT_SNIPPETS;
  let loading: Promise<void> | null = null;

  /** Loads the organisation's snippets once; a request that does not reach the platform is tried again next time. */
  function fetchSnippets(fetchFn: typeof fetch = (...a) => globalThis.fetch(...a)): Promise<void> {
    if (snippetsLoaded.value) return Promise.resolve();
    loading ??= (async () => {
      try {
        const res = await fetchFn(SNIPPETS_URL, { headers: { Accept: 'application/json' } });
        snippets.value = snippetsOfAnswer(await readAnswer(res)) ?? [...DEFAULT_SNIPPETS];
        snippetsLoaded.value = true;
      } catch (err) {
        console.warn('[Snippets] could not be loaded; offering the defaults:', err);
        snippets.value = [...DEFAULT_SNIPPETS];
      } finally {
        loading = null;
      }
    })();
    return loading;
  }

  /** What the picker lists: the loaded snippets, else the defaults. */
  const available = (): readonly Snippet[] => (snippets.value.length ? snippets.value : DEFAULT_SNIPPETS);

  function resolveSnippetTokens(text: string, contact: TokenContact | null | undefined): string {
    const g = useGlobalStore().gvars as Record<string, unknown>;
    return resolveTokens(text, contact, { user: g, org: g });
  }

  /** Records a use; failures do not matter to the agent. */
  function recordSnippetUsage(id: Snippet['id'], fetchFn: typeof fetch = (...a) => globalThis.fetch(...a)): void {
    void fetchFn(SNIPPET_USE_URL, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
      body: JSON.stringify({ id }),
    }).catch((err: unknown) => console.warn('[Snippets] use not recorded:', err));
  }

  return { snippets, snippetsLoaded, defaultSnippets, available, fetchSnippets, resolveSnippetTokens, recordSnippetUsage };
});
