// The unread total on the favicon, the application badge and the service
// worker's badge.

import { APP_TITLE } from './title';

const SIZE = 32;
const DEFAULT_ICON = '/favicon.ico';

/** The count made a non-negative integer. */
export function badgeCount(count: unknown): number {
  const n = Math.floor(Number(count));
  return Number.isFinite(n) && n > 0 ? n : 0;
}

/** The label drawn on the favicon: the count, or "99+" above 99. */
export function formatCount(count: unknown): string {
  const n = badgeCount(count);
  return n > 99 ? '99+' : String(n);
}

/** Width of the red pill for a label of one, two, or three or more characters. */
export function pillWidth(label: string): number {
  return label.length <= 1 ? 15 : label.length === 2 ? 18 : 22;
}

/** The drawing calls the badge needs (a subset of CanvasRenderingContext2D). */
export type BadgeContext = Pick<
  CanvasRenderingContext2D,
  'drawImage' | 'beginPath' | 'arc' | 'fill' | 'fillText' | 'moveTo' | 'arcTo' | 'closePath'
> &
  Partial<Pick<CanvasRenderingContext2D, 'roundRect'>> & {
    fillStyle: CanvasRenderingContext2D['fillStyle'];
    font: string;
    textAlign: CanvasTextAlign;
    textBaseline: CanvasTextBaseline;
  };

function roundedRect(ctx: BadgeContext, x: number, y: number, w: number, h: number, r: number) {
  ctx.beginPath();
  if (ctx.roundRect) {
    ctx.roundRect(x, y, w, h, r);
  } else {
    // Older engines: the same shape from four arcs.
    ctx.moveTo(x + r, y);
    ctx.arcTo(x + w, y, x + w, y + h, r);
    ctx.arcTo(x + w, y + h, x, y + h, r);
    ctx.arcTo(x, y + h, x, y, r);
    ctx.arcTo(x, y, x + w, y, r);
    ctx.closePath();
  }
  ctx.fill();
}

/**
 * Draws a 32 × 32 favicon with the unread pill in its top-right corner: the
 * page's icon when it has loaded, else a navy disc with the product's initial.
 */
export function drawBadgedIcon(ctx: BadgeContext, icon: CanvasImageSource | null, count: number): void {
  if (icon) {
    ctx.drawImage(icon, 0, 0, SIZE, SIZE);
  } else {
    ctx.fillStyle = '#1e3a8a';
    ctx.beginPath();
    ctx.arc(16, 16, 15, 0, Math.PI * 2);
    ctx.fill();
    ctx.fillStyle = '#ffffff';
    ctx.font = 'bold 16px sans-serif';
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.fillText(APP_TITLE.charAt(0), 16, 17);
  }
  const label = formatCount(count);
  const width = pillWidth(label);
  const x = SIZE - width - 1;
  ctx.fillStyle = '#ffffff';
  roundedRect(ctx, x - 1.5, -0.5, width + 3, 18, 8);
  ctx.fillStyle = '#ef4444';
  roundedRect(ctx, x, 1, width, 15, 7);
  ctx.fillStyle = '#ffffff';
  ctx.font = 'bold 9px sans-serif';
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.fillText(label, x + width / 2, 9);
}

interface BadgeNavigator {
  setAppBadge?: (count?: number) => Promise<void>;
  clearAppBadge?: () => Promise<void>;
  serviceWorker?: { controller?: { postMessage(message: unknown): void } | null };
}

interface CanvasLike {
  width: number;
  height: number;
  getContext(kind: '2d'): BadgeContext | null;
  toDataURL(type?: string): string;
}

export interface BadgeEnvironment {
  document: Document;
  navigator: BadgeNavigator;
  createCanvas(): CanvasLike;
  loadImage(address: string): HTMLImageElement;
}

/** A badge facility of another host shell (mobile badge plug-in, desktop shell call). */
export type BadgeBridge = (count: number) => unknown;

function browserEnvironment(): BadgeEnvironment {
  return {
    document,
    navigator: navigator as BadgeNavigator,
    createCanvas: () => document.createElement('canvas') as unknown as CanvasLike,
    loadImage(address) {
      const img = new Image();
      img.crossOrigin = 'anonymous';
      img.src = address;
      return img;
    },
  };
}

export interface BadgeServiceObject {
  currentCount: number;
  /** the page's own favicon address, remembered on first use */
  faviconHref: string;
  faviconImage: HTMLImageElement | null;
  initialised: boolean;
  update(count: unknown): void;
  clear(): void;
  formatCount(count: unknown): string;
  registerBridge(bridge: BadgeBridge): void;
}

export function createBadgeService(env: () => BadgeEnvironment = browserEnvironment): BadgeServiceObject {
  const bridges: BadgeBridge[] = [];

  function iconLink(doc: Document): HTMLLinkElement | null {
    return doc.querySelector<HTMLLinkElement>('link[rel~="icon"]');
  }

  function init(service: BadgeServiceObject, e: BadgeEnvironment) {
    const own = [...e.document.querySelectorAll<HTMLLinkElement>('link[rel~="icon"]')]
      .map((l) => l.getAttribute('href') || '')
      .find((href) => href && !href.startsWith('data:'));
    service.faviconHref = own || DEFAULT_ICON;
    try {
      service.faviconImage = e.loadImage(service.faviconHref);
    } catch {
      service.faviconImage = null;
    }
    service.initialised = true;
  }

  function setAppBadge(nav: BadgeNavigator, count: number) {
    const report = (err: unknown) => console.log('[BadgeService] navigator.setAppBadge error/not allowed:', err);
    try {
      let pending: Promise<void> | undefined;
      if (count > 0) pending = nav.setAppBadge?.(count);
      else pending = nav.clearAppBadge ? nav.clearAppBadge() : nav.setAppBadge?.(0);
      pending?.catch?.(report);
    } catch (err) {
      report(err);
    }
  }

  let drawn: { count: number; link: HTMLLinkElement; href: string } | null = null;

  function setFavicon(service: BadgeServiceObject, e: BadgeEnvironment, count: number) {
    let link = iconLink(e.document);
    if (!link) {
      link = e.document.createElement('link');
      link.rel = 'icon';
      e.document.head.appendChild(link);
    }
    if (count === 0) {
      if (link.dataset.qmType !== undefined) link.type = link.dataset.qmType;
      link.href = service.faviconHref;
      drawn = null;
      return;
    }
    // The same count already on the icon: nothing to draw (several paths report one change).
    if (drawn && drawn.count === count && drawn.link === link && link.getAttribute('href') === drawn.href) return;
    const canvas = e.createCanvas();
    canvas.width = SIZE;
    canvas.height = SIZE;
    const ctx = canvas.getContext('2d');
    if (!ctx) return;
    const img = service.faviconImage;
    drawBadgedIcon(ctx, img && img.complete && img.naturalWidth > 0 ? img : null, count);
    try {
      const png = canvas.toDataURL('image/png');
      // An "image/svg+xml" type would make the browser skip the PNG; keep it for the restore.
      if (link.dataset.qmType === undefined) link.dataset.qmType = link.type;
      link.type = 'image/png';
      link.href = png;
      drawn = { count, link, href: png };
    } catch (err) {
      console.log('[BadgeService] Favicon toDataURL failed (CORS):', err);
    }
  }

  const service: BadgeServiceObject = {
    currentCount: 0,
    faviconHref: '',
    faviconImage: null,
    initialised: false,
    formatCount,
    registerBridge(bridge) {
      bridges.push(bridge);
    },
    update(count) {
      const n = badgeCount(count);
      const e = env();
      if (!service.initialised) init(service, e);
      service.currentCount = n;
      setAppBadge(e.navigator, n);
      setFavicon(service, e, n);
      for (const bridge of bridges) {
        try {
          void Promise.resolve(bridge(n)).catch(() => undefined);
        } catch {
          // a broken host bridge must not stop the page's own badges
        }
      }
      try {
        e.navigator.serviceWorker?.controller?.postMessage({ type: 'quillmere:set-badge', count: n });
      } catch {
        // no worker controls the page, or it went away
      }
    },
    clear() {
      service.update(0);
    },
  };
  return service;
}

/** The page's one badge service. */
export const BadgeService = createBadgeService();
