// Satisfaction survey records of the active organisation, kept on the device
// (newest first), emptied on sign-out and reloaded when the organisation
// changes. Tokens and records name the signed-in user and the organisation.

import { computed, ref } from 'vue';
import { SIGNOUT_EVENT } from '../../core/stores/signout';
import { ORG_SWITCH_EVENT } from '../../core/stores/localData';
import { CSAT_KEY_PREFIX, clampScore, metricsOf, newRecordId, resolveSurveyTokens, type CsatRecord, type CsatScale, type TokenSources } from './csat';

export interface CsatIdentity {
  orgId: string;
  orgName: string;
  agentId: string;
  agentName: string;
}

export interface SurveyTarget {
  chatId: string;
  contactId: string;
  contactName: string;
}

const csatRecords = ref<CsatRecord[]>([]);
const isCsatModalOpen = ref(false);
const activeChatTarget = ref<SurveyTarget | null>(null);
let activeOrg = '';
let listening = false;

const keyOf = (org: string) => CSAT_KEY_PREFIX + (org || 'default');

function reloadRecords(): void {
  try {
    const raw = localStorage.getItem(keyOf(activeOrg));
    const list = raw ? (JSON.parse(raw) as unknown) : [];
    csatRecords.value = Array.isArray(list) ? (list as CsatRecord[]) : [];
  } catch {
    csatRecords.value = [];
  }
}

function save(): void {
  try {
    localStorage.setItem(keyOf(activeOrg), JSON.stringify(csatRecords.value));
  } catch (e) {
    console.log('[CSAT] the records could not be kept:', e);
  }
}

function switchCsatOrg(orgId: string): void {
  activeOrg = orgId;
  reloadRecords();
}

function listen(): void {
  if (listening) return;
  listening = true;
  window.addEventListener(SIGNOUT_EVENT, () => {
    try {
      for (let k = localStorage.length - 1; k >= 0; k--) {
        const key = localStorage.key(k);
        if (key?.startsWith(CSAT_KEY_PREFIX)) localStorage.removeItem(key);
      }
    } catch {
      // storage unavailable: nothing kept to empty
    }
    csatRecords.value = [];
  });
  window.addEventListener(ORG_SWITCH_EVENT, () => reloadRecords());
}

export function useCsat(identity: () => CsatIdentity) {
  listen();
  if (identity().orgId !== activeOrg || !csatRecords.value.length) switchCsatOrg(identity().orgId);

  const metrics = computed(() => metricsOf(csatRecords.value));

  function tokens(contactName: string): TokenSources {
    const id = identity();
    return { contact: { name: contactName }, agent: { name: id.agentName }, org: { name: id.orgName } };
  }

  const resolveSurveyTokens_ = (template: string, contactName: string) => resolveSurveyTokens(template, tokens(contactName));

  function dispatchCsatSurvey(target: SurveyTarget, scale: CsatScale, template: string, now = Date.now()): { record: CsatRecord; text: string } {
    const id = identity();
    const text = resolveSurveyTokens_(template, target.contactName);
    const record: CsatRecord = {
      id: newRecordId(now),
      orgId: id.orgId || 'default',
      chatId: target.chatId,
      contactId: target.contactId,
      contactName: target.contactName,
      agentId: id.agentId || 'agent',
      agentName: id.agentName || 'Agent',
      promptText: text,
      scale,
      score: null,
      comment: '',
      status: 'sent',
      sentAt: new Date(now).toISOString(),
      ratedAt: '',
    };
    csatRecords.value = [record, ...csatRecords.value];
    save();
    return { record, text };
  }

  function recordCsatRating(chatId: string, score: unknown, comment = '', now = Date.now()): CsatRecord {
    const value = clampScore(score);
    const at = new Date(now).toISOString();
    const existing = csatRecords.value.find((r) => r.chatId === chatId);
    let record: CsatRecord;
    if (existing) {
      record = { ...existing, score: value, comment, status: 'rated', ratedAt: at };
      csatRecords.value = csatRecords.value.map((r) => (r === existing ? record : r));
    } else {
      const id = identity();
      record = {
        id: newRecordId(now),
        orgId: id.orgId || 'default',
        chatId,
        contactId: '',
        contactName: '',
        agentId: id.agentId || 'agent',
        agentName: id.agentName || 'Agent',
        promptText: '',
        scale: '5_star',
        score: value,
        comment,
        status: 'rated',
        sentAt: at,
        ratedAt: at,
      };
      csatRecords.value = [record, ...csatRecords.value];
    }
    save();
    return record;
  }

  function getAgentCsat(agentId: string) {
    return metricsOf(csatRecords.value.filter((r) => r.agentId === agentId), { average: 4.9, positive: 100 });
  }

  function openCsatModal(target: SurveyTarget): void {
    activeChatTarget.value = target;
    isCsatModalOpen.value = true;
  }

  function closeCsatModal(): void {
    isCsatModalOpen.value = false;
    activeChatTarget.value = null;
  }

  return {
    csatRecords,
    isCsatModalOpen,
    activeChatTarget,
    metrics,
    resolveSurveyTokens: resolveSurveyTokens_,
    dispatchCsatSurvey,
    recordCsatRating,
    getAgentCsat,
    openCsatModal,
    closeCsatModal,
    switchCsatOrg,
    reloadRecords,
  };
}
