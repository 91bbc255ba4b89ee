// The editor's way to the local assistant: the chat workspace's gateway,
// with the answer read as an object (an empty one when nothing came back).

import { callLocalAi as gatewayCall } from '../../chat/assistant/useLocalAi';

export async function callLocalAi(action: string, payload: Record<string, unknown>): Promise<Record<string, unknown>> {
  const answer = await gatewayCall(action, { ...payload, notifyOnError: false });
  return typeof answer === 'object' && answer !== null && !Array.isArray(answer) ? (answer as Record<string, unknown>) : {};
}
