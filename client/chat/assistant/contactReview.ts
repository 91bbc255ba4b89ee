// The dialog in which the agent reviews contact details found in a
// conversation and chooses which to write into the contact: the contact
// journal's review dialog, loaded when first opened.
import { defineAsyncComponent } from 'vue';

export const ContactReviewDialog = defineAsyncComponent(() => import('../../crm/journal/CrmExtractionDiffModal.vue'));
