// The dialog in which the agent reviews contact details found in a
// conversation and chooses which to write into the contact: the contact
// journal's review dialog. It takes `modelValue`, `discoveredData`,
// `extractedData`, `currentContact`, `contactId` and `chatId`, and emits
// `update:modelValue` and `applied` (every written key → its value).
import { defineAsyncComponent } from 'vue';

export const ContactReviewDialog = defineAsyncComponent(() => import('../../crm/editor/seams/CrmExtractionDiffModal.vue'));
