// The voice agent studio against the simulator: a new agent built with the
// copilot, saved, linked to an SMS number and shown a call it took; and a
// page link naming a call opening the call history on it.

import { test, type Page } from '@playwright/test';
import { expect, platformChannels, sharedSignedInPage, sim, SLOW_TEST_MS } from './session';

const row = (page: Page, name: string) => page.getByRole('row').filter({ hasText: name });

test.describe.serial('voice agent studio (live)', () => {
  test.describe.configure({ timeout: SLOW_TEST_MS });
  const shared = sharedSignedInPage('/#/channels', async (page) => {
    await expect(row(page, 'Main SMS line')).toBeVisible();
  }, 'the studio behaves the same from the bundle');

  test('a new agent from the copilot is saved, linked to the SMS number, and its call opens with the recording', async ({ request }) => {
    const { page } = shared;
    await page.getByRole('button', { name: 'Create Channel' }).click();
    await page.getByTestId('catalogue-tile-voice').click();
    const studio = page.getByTestId('voice-agent-setup');
    await expect(studio.getByTestId('va-copilot')).toContainText("Hey! I'm here to help you set up a voice agent");
    await studio.getByTestId('va-card-scheduler').click();
    await expect(studio.getByTestId('va-copilot-line').nth(1)).toHaveText('I want to build a Appointment Scheduler agent.');
    await studio.getByTestId('va-copilot-apply').click();
    await expect(studio.getByTestId('va-name')).toHaveValue('Appointment Scheduler');
    await expect(studio.getByTestId('va-instructions')).toHaveValue(/Appointment Scheduler of Harbour & Pine/);

    await studio.getByTestId('va-save').click();
    await expect(page.getByText('Voice Agent published successfully!')).toBeVisible();
    await expect(studio.getByTestId('va-last-saved')).toContainText('Last saved');

    await studio.getByTestId('setup-tab-deployment').click();
    await expect(studio.getByTestId('va-no-number')).toBeVisible();
    await studio.getByTestId('va-link-number').click();
    await page.getByRole('option', { name: '+1 (415) 555-0100 · Main SMS line' }).click();
    await studio.getByTestId('va-link-org').click();
    await expect(page.getByText('Connected +1 (415) 555-0100 to Appointment Scheduler!')).toBeVisible();
    await expect(studio.getByTestId('va-linked-row')).toContainText('Routing Active');
    await page.screenshot({ path: test.info().outputPath('voice-deployment.png') });
    await studio.getByTestId('va-close').click();
    await expect(row(page, 'Main SMS line').getByTestId('channel-chip-va')).toHaveText(/Voice Agent Active/);

    // A caller reaches the agent; its call is in the history.
    const agent = (await platformChannels(request)).find((c) => c.c === 'va' && c.n === 'Appointment Scheduler')!;
    expect(agent.voice_phone).toBe('14155550100');
    const { call } = (await sim(request, '/__sim/voice-agent/call', { agent_id: agent.voice_agent_id, caller: '+1 650 555 0142' })) as { call: { call_id: string } };
    await row(page, 'Main SMS line').getByTestId('channel-chip-va').click();
    await studio.getByTestId('setup-tab-conversations').click();
    await studio.getByTestId('va-calls-refresh').click();
    await studio.getByTestId(`va-call-row-${call.call_id}`).click();
    const detail = studio.getByTestId('va-call-detail');
    await expect(detail).toContainText('+1 650 555 0142');
    await expect(detail.getByTestId('va-call-audio')).toHaveAttribute('src', /voice-note\.wav$/);
    await expect(detail.getByTestId('va-call-time')).toHaveText('0:00');
    await page.screenshot({ path: test.info().outputPath('voice-call.png') });
    await studio.getByTestId('setup-tab-insights').click();
    await expect(studio.getByTestId('va-insights')).toContainText('1:35');
    await studio.getByTestId('va-close').click();
  });

  test('a page link with va_chan and call_id opens the call history on that call', async () => {
    const { page } = shared;
    await page.goto('/#/channels?va_chan=va1&call_id=va-call-1001');
    // A fresh load, as when the link is followed from a message.
    await page.reload();
    const studio = page.getByTestId('voice-agent-setup');
    await expect(studio.getByTestId('setup-tab-conversations')).toHaveAttribute('aria-selected', 'true');
    const detail = studio.getByTestId('va-call-detail');
    await expect(detail).toContainText('+1 415 555 1000');
    await expect(detail).toContainText('bulk pricing for 25 embroidered fleece jackets');
    await expect(detail.getByTestId('va-call-audio')).toBeVisible();
  });
});
