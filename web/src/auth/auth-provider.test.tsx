// @vitest-environment jsdom
// The session provider with a desktop local store: an online sign-in leaves
// a session and a password verifier behind, so that offline the application
// starts signed in and the same user, with the same password only, signs in
// again; an offline sign-out forgets both. Also the super-administrator rule.

import { act, cleanup, render, waitFor } from '@testing-library/react';
import { createClient } from '@supabase/supabase-js';
import { afterEach, describe, expect, it } from 'vitest';
import { currentNotices } from '../app/notices/notice-store';
import { createFakeBackend, testClientOptions, testSettings } from '../data/testing/fake-backend';
import { MemoryStore, offerLocalStore, setOnline, withdrawLocalStore } from '../data/testing/memory-store';
import { useAuth, type AuthContextValue } from './auth-context';
import { AuthProvider } from './AuthProvider';
import { isSuperAdminUser } from './super-admin';

const user = { id: '6f1c0a52-0000-4000-8000-000000000001', email: 'Awa@Shop.test', aud: 'authenticated', user_metadata: {}, app_metadata: {} };

function backend() {
  return createFakeBackend((request) => {
    if (request.path === '/auth/v1/token') {
      const body = request.body as { password?: string };
      if (body.password !== 'bon-mot-de-passe') return { status: 400, body: { error_code: 'invalid_credentials', msg: 'Invalid login credentials' } };
      return {
        body: { access_token: 'a.b.c', token_type: 'bearer', expires_in: 3600, expires_at: Math.floor(Date.now() / 1000) + 3600, refresh_token: 'r', user },
      };
    }
    if (request.path === '/auth/v1/logout') return { status: 204 };
    return { status: 404, body: {} };
  });
}

let latest: AuthContextValue | null = null;
function Probe() {
  latest = useAuth();
  return null;
}

function mountProvider(adminEmail = '') {
  const { fetch } = backend();
  const client = createClient(testSettings.url, testSettings.anonKey, testClientOptions(fetch));
  render(
    <AuthProvider client={client} adminEmail={adminEmail}>
      <Probe />
    </AuthProvider>,
  );
  return () => latest as AuthContextValue;
}

afterEach(() => {
  cleanup();
  setOnline(true);
  withdrawLocalStore();
  currentNotices().forEach((notice) => notice.dismiss());
});

describe('AuthProvider with a local store', () => {
  it('signs the last user in again offline, with the right password only', { timeout: 20_000 }, async () => {
    const store = new MemoryStore();
    offerLocalStore(store);

    let auth = mountProvider();
    await waitFor(() => expect(auth().loading).toBe(false));
    expect(auth().user).toBeNull();
    expect((await act(() => auth().signIn('awa@shop.test', 'bon-mot-de-passe'))).error).toBeNull();
    await waitFor(() => expect(auth().user?.id).toBe(user.id));
    expect(store.items.get('session')).toMatchObject({ user: { id: user.id } });
    const verifier = store.items.get('offlinePasswordVerifier');
    expect(JSON.stringify(verifier)).not.toContain('bon-mot-de-passe');
    cleanup();

    // Offline, a new start is signed in as the last user.
    setOnline(false);
    auth = mountProvider();
    await waitFor(() => expect(auth().loading).toBe(false));
    expect(auth().user?.id).toBe(user.id);

    const refused = "Connexion Internet requise pour s'authentifier.";
    expect((await act(() => auth().signIn('awa@shop.test', 'mauvais'))).error?.message).toBe(refused);
    expect((await act(() => auth().signIn('binta@shop.test', 'bon-mot-de-passe'))).error?.message).toBe(refused);
    expect(currentNotices()[0]).toMatchObject({ title: 'Échec de la connexion', variant: 'destructive' });
    expect((await act(() => auth().signIn('AWA@shop.test', 'bon-mot-de-passe'))).error).toBeNull();
    expect(currentNotices()[0]).toMatchObject({ title: 'Mode hors connexion' });

    expect((await act(() => auth().signOut())).error).toBeNull();
    expect(auth().user).toBeNull();
    expect(currentNotices()[0]).toMatchObject({ title: 'Déconnexion hors connexion' });
    expect(store.items.get('session')).toBeNull();
    // With the verifier gone, even the right password no longer opens the session.
    expect((await act(() => auth().signIn('awa@shop.test', 'bon-mot-de-passe'))).error?.message).toBe(refused);
  });

  it('refuses a sign-up offline, and reports a refused password online', async () => {
    offerLocalStore(new MemoryStore());
    const auth = mountProvider();
    await waitFor(() => expect(auth().loading).toBe(false));
    expect((await act(() => auth().signIn('awa@shop.test', 'mauvais'))).error?.message).toBe('Invalid login credentials');
    expect(currentNotices()[0]).toMatchObject({ title: 'Échec de la connexion', description: 'Invalid login credentials' });
    setOnline(false);
    const { error } = await act(() => auth().signUp('new@shop.test', 'x'));
    expect(error?.message).toBe('Une connexion Internet est requise pour créer un compte.');
    expect(currentNotices()[0]).toMatchObject({ title: 'Hors connexion', variant: 'destructive' });
  });
});

describe('the super-administrator rule', () => {
  it.each([
    [{ email: 'Admin@Korval.TEST', user_metadata: {} }, true],
    [{ email: 'awa@shop.test', user_metadata: { is_super_admin: true } }, true],
    [{ email: 'awa@shop.test', user_metadata: { is_super_admin: 'true' } }, false],
    [{ email: 'awa@shop.test', user_metadata: {} }, false],
    [null, false],
  ])('%j → %s', (candidate, expected) => {
    expect(isSuperAdminUser(candidate, 'admin@korval.test')).toBe(expected);
  });

  it('never matches when no administrator address is configured', () => {
    expect(isSuperAdminUser({ email: '', user_metadata: {} }, '')).toBe(false);
  });
});
