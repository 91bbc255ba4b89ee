// The rows of a thread view: one per message, each knowing its place in its
// run (bubble group) and whether a date divider precedes it.

import type { MessageRecord } from '../types';
import { showDateDivider } from './dates';
import { messageId, messageKey, splitRuns, type MessageRun } from './model';

export interface ThreadRow {
  key: string;
  message: MessageRecord;
  run: MessageRun;
  /** Position of the message in its run. */
  pos: number;
  first: boolean;
  last: boolean;
  /** A date divider (the first message's day) precedes this row. */
  divider: boolean;
}

export function buildThreadRows(sorted: readonly MessageRecord[]): ThreadRow[] {
  const runs = splitRuns(sorted);
  const rows: ThreadRow[] = [];
  runs.forEach((run, r) => {
    const divider = showDateDivider(runs, r);
    run.messages.forEach((message, pos) => {
      rows.push({
        key: messageId(message) || messageKey(message, r, pos),
        message,
        run,
        pos,
        first: pos === 0,
        last: pos === run.messages.length - 1,
        divider: divider && pos === 0,
      });
    });
  });
  return rows;
}
