// The window title that flashes the number of unread messages.

export const APP_TITLE = 'Quillmere';
export const TITLE_FLASH_MS = 1000;

type Translate = (text: string) => string;
const asIs: Translate = (text) => text;

/** "(3) New messages! - Quillmere", singular for one. */
export function unreadTitle(count: number, translate: Translate = asIs): string {
  const words = count === 1 ? translate('New message!') : translate('New messages!');
  return `(${count}) ${words} - ${APP_TITLE}`;
}

export interface TitleAnimator {
  /** Shows the unread title and alternates it with the plain title; replaces a running animation. */
  start(count: number): void;
  /** Ends the animation and leaves the plain title. */
  stop(): void;
  readonly running: boolean;
}

export function createTitleAnimator(doc: Pick<Document, 'title'> = document, translate: Translate = asIs): TitleAnimator {
  let timer: ReturnType<typeof setInterval> | null = null;

  function clear() {
    if (timer !== null) clearInterval(timer);
    timer = null;
  }

  return {
    start(count) {
      clear();
      const text = unreadTitle(count, translate);
      let showingCount = true;
      doc.title = text;
      timer = setInterval(() => {
        showingCount = !showingCount;
        doc.title = showingCount ? text : APP_TITLE;
      }, TITLE_FLASH_MS);
    },
    stop() {
      clear();
      doc.title = APP_TITLE;
    },
    get running() {
      return timer !== null;
    },
  };
}
