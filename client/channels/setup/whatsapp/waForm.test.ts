import { beforeEach, describe, expect, it } from 'vitest';
import { prepareWaForm, waForm } from './waForm';

const filled = { phone: '1', username: '@x', phoneNumberId: 'p', wabaId: 'w', token: 'EAAG', name: 'N', fr: 'old', manualOpen: true };
beforeEach(() => Object.assign(waForm, filled));

describe('preparing the WhatsApp dialog', () => {
  const sms = (oc: string, extra: Record<string, unknown> = {}) => ({ c: 'tw', oc, _isSms: true, _canAddWa: true, ...extra });

  it('from the catalogue takes the first SMS number without WhatsApp and its auto-reply, clears the rest, manual part closed', () => {
    prepareWaForm(undefined, null, [sms('14155550111', { _hasWa: true, _canAddWa: false }), sms('14155550100', { fr: 'SMS hi' }), sms('14155550199')]);
    expect({ ...waForm }).toEqual({ phone: '14155550100', username: '', phoneNumberId: '', wabaId: '', token: '', name: '', fr: 'SMS hi', manualOpen: false });
  });

  it('from the catalogue with every number on WhatsApp opens the manual part', () => {
    prepareWaForm('', null, [sms('14155550111', { _hasWa: true, _canAddWa: false })]);
    expect(waForm).toMatchObject({ phone: '1', token: '', username: '', manualOpen: true });
  });

  it("for a row's number keeps the other fields as they were", () => {
    prepareWaForm(undefined, { oc: '14155550177', fr: '' }, []);
    expect({ ...waForm }).toEqual({ ...filled, phone: '14155550177' });
  });
});
