// Files staged per conversation before they are sent, with their previews.
// A file the client cannot send is refused at once with a notice; previews
// are object URLs, released when their file is removed, cleared or sent, and
// when the page is left.

import { onScopeDispose, reactive } from 'vue';
import { fileIconOf, formatFileSize, isAllowedFileType, isImageFile, stagingProblem } from './files';

export interface StagedFile {
  id: string;
  file: File;
  name: string;
  size: number;
  sizeFormatted: string;
  isImage: boolean;
  previewUrl: string;
  type: string;
}

export interface StagingEnv {
  notify(message: string): void;
  t(text: string): string;
  createObjectURL(blob: Blob): string;
  revokeObjectURL(url: string): void;
  now(): number;
  random(): number;
}

const browserEnv = (notify: (m: string) => void, t: (s: string) => string): StagingEnv => ({
  notify,
  t,
  createObjectURL: (b) => URL.createObjectURL(b),
  revokeObjectURL: (u) => URL.revokeObjectURL(u),
  now: () => Date.now(),
  random: () => Math.random(),
});

/** "staged-" + milliseconds + "-" + 7 random base-36 characters. */
export function stagedId(now: number, random: () => number): string {
  let tail = '';
  while (tail.length < 7) tail += Math.floor(random() * 36).toString(36);
  return `staged-${now}-${tail}`;
}

export function useStagedAttachments(env: StagingEnv | { notify(message: string): void; t(text: string): string }) {
  const e: StagingEnv = 'createObjectURL' in env ? env : browserEnv(env.notify, env.t);
  const stagedFilesMap = reactive<Record<string, StagedFile[]>>({});

  const getStagedFiles = (chatId: string): StagedFile[] => stagedFilesMap[chatId] ?? [];

  /** Stages the files that may be sent; returns how many were taken. */
  function stageFiles(chatId: string, files: Iterable<File>): number {
    if (!chatId) return 0;
    const taken: StagedFile[] = [];
    for (const file of files) {
      const problem = stagingProblem(file);
      if (problem) {
        e.notify(`${e.t(problem)}${file.name}`);
        continue;
      }
      const image = isImageFile(file);
      taken.push({
        id: stagedId(e.now(), e.random),
        file,
        name: file.name,
        size: file.size,
        sizeFormatted: formatFileSize(file.size),
        isImage: image,
        previewUrl: image ? e.createObjectURL(file) : '',
        type: file.type || '',
      });
    }
    if (taken.length) stagedFilesMap[chatId] = [...getStagedFiles(chatId), ...taken];
    return taken.length;
  }

  function removeStagedFile(chatId: string, stagedFileId: string): void {
    const list = getStagedFiles(chatId);
    const gone = list.find((f) => f.id === stagedFileId);
    if (!gone) return;
    if (gone.previewUrl) e.revokeObjectURL(gone.previewUrl);
    stagedFilesMap[chatId] = list.filter((f) => f.id !== stagedFileId);
  }

  function clearStagedFiles(chatId: string): void {
    for (const f of getStagedFiles(chatId)) if (f.previewUrl) e.revokeObjectURL(f.previewUrl);
    delete stagedFilesMap[chatId];
  }

  /**
   * Takes the conversation's files out for sending. Their previews are released:
   * the bubbles make their own.
   */
  function takeStagedFiles(chatId: string): File[] {
    const files = getStagedFiles(chatId).map((f) => f.file);
    clearStagedFiles(chatId);
    return files;
  }

  function cleanupAll(): void {
    for (const chatId of Object.keys(stagedFilesMap)) clearStagedFiles(chatId);
  }
  onScopeDispose(cleanupAll);

  return {
    stagedFilesMap,
    getStagedFiles,
    stageFiles,
    removeStagedFile,
    clearStagedFiles,
    takeStagedFiles,
    cleanupAll,
    formatFileSize,
    isImageFile,
    isAllowedFileType,
    fileIconOf,
  };
}

export type StagedAttachments = ReturnType<typeof useStagedAttachments>;
