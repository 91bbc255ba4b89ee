// The assistant gateway: every call to the platform's assistant endpoint goes through here.
// Placeholder with the final interface; the assisted-replies work replaces it whole.
import { ref } from 'vue';

export type LocalAiOptions = Record<string, unknown>;

const NOT_READY = 'The local assistant is not available yet';

/** One non-streaming call: an action name and options, or one options object (its `action`). */
export async function callLocalAi(
  _actionOrOptions: string | LocalAiOptions,
  _options: LocalAiOptions = {},
): Promise<unknown> {
  throw new Error(NOT_READY);
}

export function useLocalAi() {
  const loading = ref(false);
  const error = ref<string | null>(null);
  const streamingText = ref('');
  return {
    loading,
    error,
    streamingText,
    callLocalAi,
    executeAction: (options: LocalAiOptions) => callLocalAi(options),
    streamLocalAi: async (
      _actionOrOptions: string | LocalAiOptions,
      _onChunk?: (chunk: string, whole: string) => void,
      _options: LocalAiOptions = {},
    ): Promise<string> => {
      throw new Error(NOT_READY);
    },
    extractCrmEntitiesHeuristic: (_text: string, _contact?: Record<string, unknown>) => ({}) as Record<string, unknown>,
    extractCrmEntities: async (_text: string, _contact?: Record<string, unknown>) => ({}) as Record<string, unknown>,
    abort: () => {},
  };
}
