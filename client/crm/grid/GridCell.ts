// One grid cell, drawn by the first rule its key and value match (see
// `cellKind`). A functional component: a grid shows hundreds of cells at a
// time, so a cell keeps no state of its own and tooltips are plain titles.
// Every value is shown as text; links are web addresses built here or checked.

import { h, type FunctionalComponent, type VNode } from 'vue';
import { QBtn } from 'quasar';
import { w } from '../../core/i18n';
import { lang, timeago } from '../../core/i18n';
import { safeLink } from '../../core/api';
import { formatPhone, fullDate, shortDate, toMillis } from '../../core/stores/format';
import ChannelStateCell from '../../channels/cells/ChannelStateCell.vue';
import ChannelDetailsCell from '../../channels/cells/ChannelDetailsCell.vue';
import OwnerSelector from './OwnerSelector.vue';
import {
  cardBrand,
  cellKind,
  cellText,
  congestionCell,
  jitterCell,
  joinList,
  kindIconName,
  mapLink,
  orDash,
  rttCell,
  upperOrDash,
  type KindIcon,
  type Measure,
  type Row,
} from './gridLogic';

export interface GridCellProps {
  row: Row;
  colKey: string;
  gridType?: string;
  /** the channel-kind catalogue of the global store */
  kinds: Record<string, KindIcon>;
}

type Emit = {
  (e: 'clicked', payload: unknown[]): void;
  (e: 'ip', address: string, row: Row): void;
};

/**
 * The markup QIcon gives a font icon, without a component per icon: Material
 * icons by ligature name, Line Awesome and Font Awesome by their classes.
 */
function icon(name: string, attrs: Record<string, unknown> = {}, color?: string): VNode {
  const ligature = !/\s/.test(name);
  const cls = ['q-icon notranslate', ligature ? 'material-icons' : name, color ? `text-${color}` : ''].filter(Boolean).join(' ');
  const label = attrs['aria-label'];
  return h(
    'i',
    { class: cls, style: 'font-size: 20px', role: label ? 'img' : 'presentation', 'aria-hidden': label ? undefined : 'true', ...attrs },
    ligature ? name : undefined,
  );
}

function channelIcon(code: unknown, kinds: Record<string, KindIcon>): VNode {
  const entry = typeof code === 'string' ? kinds[code.trim().toLowerCase()] : undefined;
  const title = w(entry?.t ?? cellText(code));
  return icon(kindIconName(entry), { title, 'aria-label': title });
}

function measured(m: Measure | null): VNode {
  if (!m) return h('span', '-');
  return h('span', { class: `text-${m.tone}`, title: w(m.label) + (m.detail ? ' ' + m.detail : '') }, m.text);
}

function relative(v: unknown): string {
  if (v === null || v === undefined || v === '' || v === 0) return '-';
  return timeago('m', v, lang.value) || cellText(v);
}

function date(v: unknown, row: Row): VNode {
  const zone = typeof row.stz === 'string' ? row.stz : undefined;
  const short = shortDate(v, zone);
  if (!short) return h('span', cellText(v));
  return h('span', { title: fullDate(toMillis(Number(v)) / 1000) }, short);
}

/** A link that does something in the page rather than navigate. */
function action(title: string, text: string, run: () => void): VNode {
  return h(
    'a',
    {
      href: '#',
      title,
      onClick: (e: Event) => {
        e.preventDefault();
        e.stopPropagation();
        run();
      },
    },
    text,
  );
}

function outward(href: string, text: string): VNode {
  return h('a', { href, target: '_blank', rel: 'noopener noreferrer', onClick: (e: Event) => e.stopPropagation() }, text);
}

const GridCell: FunctionalComponent<GridCellProps, { clicked: (payload: unknown[]) => void; ip: (address: string, row: Row) => void }> = (
  props,
  { emit },
) => {
  const { row, colKey } = props;
  const send = emit as Emit;
  const value = row[colKey];
  const text = () => cellText(value);
  switch (cellKind(colKey, value, props.gridType)) {
    case 'owners':
      return h(OwnerSelector, { contact: row, contactId: row.id as string });
    case 'channels':
      return h('span', { class: 'grid-cell__icons' }, (value as unknown[]).map((c) => channelIcon(c, props.kinds)));
    case 'channel':
      return channelIcon(value, props.kinds);
    case 'rtt':
      return measured(rttCell(value));
    case 'jitter':
      return measured(jitterCell(value));
    case 'congestion':
      return measured(congestionCell(value));
    case 'orDash':
      return h('span', orDash(value));
    case 'upper':
      return h('span', upperOrDash(value));
    case 'relative':
      return h('span', relative(value));
    case 'details':
      return h(ChannelDetailsCell, { row, onAction: (name: string) => send('clicked', [name, row.id]) });
    case 'card': {
      const brand = cardBrand(value);
      return brand ? h('img', { src: `/img/cc/${brand}.png`, alt: brand, class: 'grid-cell__card' }) : icon('credit_card');
    }
    case 'star':
      return value === 'Y' ? icon('star', { 'aria-label': w('Primary') }, 'amber-8') : h('span');
    case 'date':
      return date(value, row);
    case 'phone':
      return action(w('1-Click Call Contact via WebRTC'), String(formatPhone(text())), () => send('clicked', ['call', row.id]));
    case 'map':
      return outward(mapLink(row), text());
    case 'ip':
      return action(w('Click to view IP geolocation details'), text(), () => send('ip', text(), row));
    case 'domain': {
      const href = text() ? safeLink('https://' + text()) : '';
      return href ? outward(href, text()) : h('span', text());
    }
    case 'rank':
      return h('span', '#' + text());
    case 'yes':
      return icon('check', { 'aria-label': w('Yes') }, 'positive');
    case 'no':
      return icon('close', { 'aria-label': w('No') }, 'negative');
    case 'state':
      return h(ChannelStateCell, { row, onAction: (name: string) => send('clicked', [name, row.id]) });
    case 'invoice':
      return h(QBtn, {
        dense: true,
        noCaps: true,
        color: 'primary',
        size: 'sm',
        label: w('Create Invoice'),
        onClick: (e: Event) => {
          e.stopPropagation();
          send('clicked', [colKey, row]);
        },
      });
    case 'list':
      return h('span', joinList(value as unknown[]));
    default:
      return h('span', text());
  }
};

GridCell.props = ['row', 'colKey', 'gridType', 'kinds'];
GridCell.emits = ['clicked', 'ip'];

export default GridCell;
