// The notice service: one list shared by the whole interface, holding at most
// one notice (a new one replaces the one shown). Screens call `toast`;
// the notice area subscribes and draws the list.

import type { ReactNode } from 'react';

export type NoticeVariant = 'default' | 'destructive';

/** What a screen gives to show a notice. */
export interface NoticeFields {
  title?: ReactNode;
  description?: ReactNode;
  variant?: NoticeVariant;
  action?: ReactNode;
  /** Milliseconds on screen; 5000 when absent; Infinity keeps it until dismissed or replaced. */
  duration?: number;
}

export interface Notice extends NoticeFields {
  id: string;
  dismiss(): void;
}

export interface NoticeHandle {
  id: string;
  dismiss(): void;
  update(fields: NoticeFields): void;
}

export const noticeLimit = 1;
export const defaultNoticeDurationMs = 5000;

type Listener = (notices: readonly Notice[]) => void;

let notices: readonly Notice[] = [];
let counter = 0;
const listeners = new Set<Listener>();

function publish(next: readonly Notice[]): void {
  notices = next;
  for (const listener of listeners) listener(notices);
}

function dismissNotice(id: string): void {
  if (!notices.some((notice) => notice.id === id)) return;
  publish(notices.filter((notice) => notice.id !== id));
}

function updateNotice(id: string, fields: NoticeFields): void {
  if (!notices.some((notice) => notice.id === id)) return;
  publish(notices.map((notice) => (notice.id === id ? { ...notice, ...fields, id, dismiss: notice.dismiss } : notice)));
}

/** Shows a notice in place of the one on screen. */
export function toast(fields: NoticeFields): NoticeHandle {
  counter += 1;
  const id = String(counter);
  const dismiss = () => dismissNotice(id);
  publish([{ ...fields, id, dismiss }, ...notices].slice(0, noticeLimit));
  return { id, dismiss, update: (changes) => updateNotice(id, changes) };
}

/** Shorthand for the red failure notice most screens show, titled "Erreur" by default. */
export function toastError(description: ReactNode, title: ReactNode = 'Erreur'): NoticeHandle {
  return toast({ title, description, variant: 'destructive' });
}

export function currentNotices(): readonly Notice[] {
  return notices;
}

/** Calls the listener at each change of the list; answers the unsubscribe operation. */
export function subscribeToNotices(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}
