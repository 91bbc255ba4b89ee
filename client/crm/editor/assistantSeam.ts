// The local assistant's gateway (`callLocalAi`) belongs to the assisted-replies
// feature, which has not landed yet. Until it does, this stand-in keeps the
// editor's action wired and fails every call saying so.

export async function callLocalAi(_action: string, _payload: Record<string, unknown>): Promise<Record<string, unknown>> {
  throw new Error('The local assistant is not available yet');
}
