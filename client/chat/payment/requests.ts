// The payment integration's platform calls, through the request layer.

import { readAnswer } from '../../core/api';
import { readIntegrationStatus, type IntegrationStatus, type PaymentRecord } from './paymentRequest';

const JSON_ACCEPT = { Accept: 'application/json' };

/** The integration's status; a failure is logged and reads as "not connected". */
export async function fetchIntegrationStatus(): Promise<IntegrationStatus> {
  try {
    const res = await fetch('/proc/integrations?a=get', { headers: JSON_ACCEPT });
    return readIntegrationStatus(res.ok ? await readAnswer(res) : null);
  } catch (err) {
    console.log('[Payment] reading the integration status failed:', err);
    return readIntegrationStatus(null);
  }
}

export type CreateOutcome = { kind: 'created'; payment: PaymentRecord } | { kind: 'refused'; error: string } | { kind: 'network' };

/** Posts the create request; `error` is the answer's `err` ('' when it gave none). */
export async function createPaymentRequest(body: Record<string, unknown>): Promise<CreateOutcome> {
  let res: Response;
  try {
    res = await fetch('/proc/integrations?a=create_payment_request', {
      method: 'POST',
      headers: { ...JSON_ACCEPT, 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    });
  } catch {
    return { kind: 'network' };
  }
  const answer = await readAnswer(res);
  const payment = answer?.payment;
  if (res.ok && answer?.ok && payment && typeof payment === 'object' && !Array.isArray(payment)) return { kind: 'created', payment: payment as PaymentRecord };
  return { kind: 'refused', error: typeof answer?.err === 'string' ? answer.err : '' };
}
