// What may be attached, how big it may be, and how a file is shown before it
// is sent (its size text and its icon).

/** The largest file an agent may attach: 25 MiB. */
export const MAX_ATTACHMENT_BYTES = 26_214_400;

const ALLOWED_TYPES = new Set([
  'image/jpeg',
  'image/png',
  'image/webp',
  'image/gif',
  'image/heic',
  'image/heif',
  'image/svg+xml',
  'audio/webm',
  'audio/mp3',
  'audio/mpeg',
  'audio/ogg',
  'audio/wav',
  'audio/m4a',
  'audio/aac',
  'audio/mp4',
  'video/mp4',
  'video/webm',
  'video/quicktime',
  'application/pdf',
  'text/plain',
  'text/csv',
  'application/msword',
  'application/vnd.openxmlformats-officedocument.wordprocessingml.document',
  'application/vnd.ms-excel',
  'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
  'application/zip',
  'application/x-zip-compressed',
]);

const ALLOWED_EXTENSIONS = new Set(
  'jpg jpeg png webp gif heic heif svg webm mp3 ogg wav m4a aac mp4 mov pdf txt csv doc docx xls xlsx zip'.split(' '),
);

/** The text after the last full stop, lower case ('' when there is none). */
export function extensionOf(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot >= 0 ? name.slice(dot + 1).toLowerCase() : '';
}

interface FileLike {
  name: string;
  type: string;
  size: number;
}

/** A type from the list, or failing that an extension from the list. */
export function isAllowedFileType(file: Pick<FileLike, 'name' | 'type'>): boolean {
  if (file.type && ALLOWED_TYPES.has(file.type.toLowerCase())) return true;
  return ALLOWED_EXTENSIONS.has(extensionOf(file.name));
}

export const isImageFile = (file: Pick<FileLike, 'type'>): boolean => (file.type || '').toLowerCase().startsWith('image/');

/** Why a file cannot be staged, as the notice's text key, or '' when it can. */
export function stagingProblem(file: FileLike): '' | 'Unsupported file type: ' | 'File exceeds 25MB limit: ' {
  if (!isAllowedFileType(file)) return 'Unsupported file type: ';
  if (file.size > MAX_ATTACHMENT_BYTES) return 'File exceeds 25MB limit: ';
  return '';
}

/** Bytes in base 1024 with `decimals` places: "0 B", "1.5 KB", "25.0 MB". */
export function formatBytes(bytes: number, decimals = 1): string {
  if (!Number.isFinite(bytes) || bytes <= 0) return '0 B';
  const units = ['B', 'KB', 'MB', 'GB'];
  const i = Math.min(units.length - 1, Math.floor(Math.log(bytes) / Math.log(1024)));
  if (i === 0) return `${bytes} B`;
  return `${(bytes / 1024 ** i).toFixed(decimals)} ${units[i]}`;
}

export const formatFileSize = (bytes: number): string => formatBytes(bytes, 1);

export interface FileIcon {
  name: string;
  color: string;
}

const has = (list: string, ext: string) => list.split(' ').includes(ext);

/** The icon of a staged file that is not shown as a picture. */
export function fileIconOf(file: Pick<FileLike, 'name' | 'type'>): FileIcon {
  const type = (file.type || '').toLowerCase();
  const ext = extensionOf(file.name);
  // A type says more than an extension: a ".webm" typed as video is a video.
  if (type.startsWith('audio/')) return { name: 'audiotrack', color: 'purple' };
  if (type.startsWith('video/')) return { name: 'videocam', color: 'deep-orange' };
  if (has('mp3 wav ogg m4a aac opus webm', ext)) return { name: 'audiotrack', color: 'purple' };
  if (has('mp4 mov avi mkv', ext)) return { name: 'videocam', color: 'deep-orange' };
  if (type === 'application/pdf' || ext === 'pdf') return { name: 'picture_as_pdf', color: 'red' };
  if (type.includes('spreadsheet') || type.includes('excel') || has('xls xlsx csv', ext)) return { name: 'table_chart', color: 'green' };
  if (type.includes('word') || has('doc docx', ext)) return { name: 'description', color: 'blue' };
  if (type.includes('zip') || has('zip tar gz 7z rar', ext)) return { name: 'archive', color: 'grey-8' };
  return { name: 'insert_drive_file', color: 'grey-7' };
}
