// The conversation rows the client holds, lent by the page that loaded them
// so that a call can be filed on the right contact and conversation. Kept
// apart from the dialer so that lending them pulls no dialer code along.

export type RowLike = Record<string, unknown>;

let source: () => RowLike[] = () => [];

/** Lends the rows; the returned function takes them back. */
export function provideConversationRows(rows: () => RowLike[]): () => void {
  source = rows;
  return () => {
    if (source === rows) source = () => [];
  };
}

export function conversationRows(): RowLike[] {
  try {
    return source();
  } catch {
    return [];
  }
}
