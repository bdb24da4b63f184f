// The desktop host object a host may place on the window as `desktopAPI`:
// window buttons, system notifications, menu commands. Without the object (or
// with its flag not set) all of this stays dormant and the web platform serves.

import type { DesktopApi } from '../../data/local-store';

export type MenuListener = (...args: unknown[]) => void;

/** The members the interface uses, besides the local store of the data layer. */
export interface DesktopHostObject extends DesktopApi {
  isDesktopHost?: boolean;
  window?: { minimize(): unknown; maximize(): unknown; close(): unknown };
  showNotification?(title: string, body: string): unknown;
  onMenuAction?(listener: MenuListener): (() => void) | undefined;
  getName?(): Promise<string> | string;
  getVersion?(): Promise<string> | string;
  quit?(): unknown;
}

/** The host object when it exists and says it is a desktop host. */
export function desktopHost(): DesktopHostObject | null {
  if (typeof window === 'undefined') return null;
  const host = window.desktopAPI as DesktopHostObject | undefined;
  return host && host.isDesktopHost === true ? host : null;
}

export function isDesktopHost(): boolean {
  return desktopHost() !== null;
}

/**
 * Desktop mode: the window carries the global object a desktop host defines for
 * its invoke bridge. Distinct from the host object above and from the local store.
 */
export function isDesktopMode(): boolean {
  return typeof window !== 'undefined' && '__KORVAL__' in window;
}

/** A system notification: the host's, else the web platform's when already permitted. */
export function showSystemNotification(title: string, body: string): void {
  const host = desktopHost();
  if (host?.showNotification) {
    void host.showNotification(title, body);
    return;
  }
  if (typeof Notification !== 'undefined' && Notification.permission === 'granted') {
    new Notification(title, { body });
  }
}

/** A menu command's name: the argument itself, or the first of its sender's event names. */
export function menuCommandName(first: unknown): string | null {
  if (typeof first === 'string') return first;
  if (typeof first === 'object' && first !== null) {
    const names = (first as { sender?: { eventNames?: unknown } }).sender?.eventNames;
    if (Array.isArray(names) && typeof names[0] === 'string') return names[0];
  }
  return null;
}

export function quitDesktopApplication(): void {
  void desktopHost()?.quit?.();
}

let startupNoticeShown = false;

/** The start-up notification, once per start of the interface, only under a desktop host. */
export function announceDesktopStartup(): void {
  const host = desktopHost();
  if (!host || startupNoticeShown) return;
  startupNoticeShown = true;
  void Promise.resolve(host.getName?.()).catch(() => undefined);
  void Promise.resolve(host.getVersion?.()).catch(() => undefined);
  showSystemNotification('Korval Desktop', 'Application lancée avec succès !');
}
