// The session and the password verifier kept in the desktop local store, so
// the application can start and sign in again without a network. Without a
// local store there is nothing to keep and the provider is always online.

import type { Session } from '@supabase/supabase-js';
import { desktopDataClient } from '../data/desktop-data-client';
import { hasLocalStore, isOnline } from '../data/local-store';
import { canMakeVerifier, checkPassword, makePasswordVerifier } from './offline-password-verifier';

const sessionItem = 'session';
const verifierItem = 'offlinePasswordVerifier';

/** Offline: a local store exists and the web view reports no network. */
export function isOfflineWithLocalStore(): boolean {
  return hasLocalStore() && !isOnline();
}

export async function readStoredSession(): Promise<Session | null> {
  const stored = await desktopDataClient.getItem(sessionItem);
  return typeof stored === 'object' && stored !== null && 'user' in stored ? (stored as Session) : null;
}

export async function writeStoredSession(session: Session | null): Promise<void> {
  if (hasLocalStore()) await desktopDataClient.setItem(sessionItem, session);
}

export async function rememberPassword(password: string): Promise<void> {
  if (!hasLocalStore() || !canMakeVerifier()) return;
  await desktopDataClient.setItem(verifierItem, await makePasswordVerifier(password));
}

export async function forgetSessionAndPassword(): Promise<void> {
  if (!hasLocalStore()) return;
  await desktopDataClient.setItem(sessionItem, null);
  // The store has no removal; an empty value is what the verifier check refuses.
  await desktopDataClient.setItem(verifierItem, null);
}

/** The stored session when it belongs to this e-mail and the password checks; else null. */
export async function restoreSessionOffline(email: string, password: string): Promise<Session | null> {
  const session = await readStoredSession();
  if (!session || (session.user?.email ?? '').toLowerCase() !== email.trim().toLowerCase()) return null;
  const verifier = await desktopDataClient.getItem(verifierItem);
  return (await checkPassword(password, verifier)) ? session : null;
}
