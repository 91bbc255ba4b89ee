// Reading the social-media rich content of a message, which arrives in
// whatever shape the provider gave it.

import type { MessageRecord } from '../types';
import { safeLink } from '../../core/api/safeLink';
import { text } from './model';

export interface RichButton {
  type: string;
  title: string;
  /** Only a web address; a link button whose address was refused has none and shows as text. */
  url?: string;
  payload?: string;
}

export interface TemplateCard {
  title: string;
  subtitle: string;
  image: string;
  buttons: RichButton[];
}

export interface ProductCard {
  title: string;
  subtitle: string;
  image: string;
  price: string;
  buyUrl: string;
}

export interface QuickReply {
  title: string;
  payload: string;
}

const isObject = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);
const list = (v: unknown): Record<string, unknown>[] => (Array.isArray(v) ? v.filter(isObject) : []);

/** JSON texts are accepted too (some senders store the content serialised). */
function parsed(v: unknown): unknown {
  if (typeof v !== 'string') return v;
  try {
    return JSON.parse(v);
  } catch {
    return undefined;
  }
}

function button(b: Record<string, unknown>): RichButton {
  return { type: text(b.type) || 'postback', title: text(b.title) || text(b.text), url: safeLink(b.url) || undefined, payload: text(b.payload) || undefined };
}

/** The template cards, product and quick replies of a message (empty when it has none). */
export function richContent(m: MessageRecord, resolve: (url: string) => string = (u) => u) {
  const media = (url: string) => {
    const safe = safeLink(url, { media: true });
    return safe ? resolve(safe) : '';
  };
  const template = parsed(m.meta_template);
  const elements = isObject(template) ? list(template.elements) : list(template);
  const templates: TemplateCard[] = elements.map((e) => ({
    title: text(e.title),
    subtitle: text(e.subtitle),
    image: media(text(e.image_url) || text(e.image)),
    buttons: list(e.buttons).map(button),
  }));

  const p = parsed(m.meta_product);
  let product: ProductCard | null = null;
  if (isObject(p)) {
    const amount = text(p.price);
    product = {
      title: text(p.title) || text(p.name),
      subtitle: text(p.subtitle) || text(p.description),
      image: media(text(p.image_url) || text(p.image)),
      price: amount ? `${text(p.currency) || '$'}${amount}` : '',
      buyUrl: safeLink(p.buy_url),
    };
  }

  const quickReplies: QuickReply[] = list(parsed(m.meta_quick_replies))
    .map((q) => ({ title: text(q.title), payload: text(q.payload) || text(q.title) }))
    .filter((q) => q.title);
  return { templates, product, quickReplies };
}
