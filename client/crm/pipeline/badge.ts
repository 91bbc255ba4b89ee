// The pipeline tab's badge: how many of the shared list's leads the user owns.

import { getPipelineLeads } from './cadence';
import { contactIdOf, idList, type Rec } from './leads';

export function pipelineBadgeCount(contacts: readonly Rec[], org: string, me: string): number {
  if (!me) return 0;
  const owners = new Map(contacts.map((c) => [contactIdOf(c), idList(c.ow)]));
  return getPipelineLeads(contacts, org).filter((l) => (owners.get(l.id) ?? idList(l.ow)).includes(me)).length;
}
