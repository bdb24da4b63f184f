// The authentication provider: establishes the session at start, follows the
// backend client's session changes, and offers sign-up, sign-in, sign-out and
// the password operations. Each operation reports its failure with a notice
// and answers { error } without throwing.

import type { Session, SupabaseClient, User } from '@supabase/supabase-js';
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { toast } from '../app/notices/notice-store';
import { AuthContext, type AuthContextValue, type AuthOutcome, type SignUpOptions, type SignUpOutcome } from './auth-context';
import {
  forgetSessionAndPassword,
  isOfflineWithLocalStore,
  readStoredSession,
  rememberPassword,
  restoreSessionOffline,
  writeStoredSession,
} from './offline-session';
import { hasLocalStore } from '../data/local-store';
import { isSuperAdminUser } from './super-admin';

const genericFailure = 'Une erreur est survenue';

interface AuthState {
  user: User | null;
  session: Session | null;
  loading: boolean;
  isSuperAdmin: boolean;
}

function failure(message: string): AuthOutcome {
  return { error: { message } };
}

function errorNotice(title: string, description: string): void {
  toast({ title, description, variant: 'destructive' });
}

function messageOf(error: unknown, fallback: string): string {
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === 'string' && message !== '' ? message : fallback;
}

interface AuthProviderProps {
  client: SupabaseClient;
  adminEmail: string;
  children: ReactNode;
}

export function AuthProvider({ client, adminEmail, children }: AuthProviderProps) {
  const [state, setState] = useState<AuthState>({ user: null, session: null, loading: true, isSuperAdmin: false });
  const adminEmailRef = useRef(adminEmail);
  adminEmailRef.current = adminEmail;

  const applySession = useCallback((session: Session | null) => {
    const user = session?.user ?? null;
    setState({ session, user, loading: false, isSuperAdmin: isSuperAdminUser(user, adminEmailRef.current) });
    void writeStoredSession(session);
  }, []);

  const establishSession = useCallback(async () => {
    if (isOfflineWithLocalStore()) {
      applySession(await readStoredSession());
      return;
    }
    try {
      const { data, error } = await client.auth.getSession();
      if (error) {
        if (hasLocalStore()) applySession(await readStoredSession());
        // Without a cache, stop waiting: the screens show the signed-out state.
        else setState((current) => ({ ...current, loading: false }));
        return;
      }
      applySession(data.session);
    } catch (error) {
      console.error('Session could not be established:', error);
      if (hasLocalStore()) applySession(await readStoredSession());
      else setState((current) => ({ ...current, loading: false }));
    }
  }, [client, applySession]);

  useEffect(() => {
    void establishSession();
    // The callback must not wait on other auth calls: it runs inside the client's lock.
    const { data } = client.auth.onAuthStateChange((_event, session) => {
      // Offline the client cannot reach the backend: its empty session would
      // sign out the user restored from the local store and erase the cache.
      if (!session && isOfflineWithLocalStore()) return;
      applySession(session);
    });
    const onOnline = () => void establishSession();
    window.addEventListener('online', onOnline);
    return () => {
      data.subscription.unsubscribe();
      window.removeEventListener('online', onOnline);
    };
  }, [client, establishSession, applySession]);

  const signUp = useCallback(
    async (email: string, password: string, options?: SignUpOptions): Promise<SignUpOutcome> => {
      if (isOfflineWithLocalStore()) {
        const message = 'Une connexion Internet est requise pour créer un compte.';
        errorNotice('Hors connexion', message);
        return failure(message);
      }
      const { data, error } = await client.auth.signUp({ email, password, options });
      if (!error) return { error: null, signedIn: data.session !== null };
      const message = messageOf(error, genericFailure);
      errorNotice("Échec de l'inscription", message);
      return failure(message);
    },
    [client],
  );

  const signIn = useCallback(
    async (email: string, password: string): Promise<AuthOutcome> => {
      if (isOfflineWithLocalStore()) {
        const session = await restoreSessionOffline(email, password);
        if (session) {
          toast({ title: 'Mode hors connexion', description: 'Connexion restaurée avec la dernière session connue.' });
          applySession(session);
          return { error: null };
        }
        const message = "Connexion Internet requise pour s'authentifier.";
        errorNotice('Échec de la connexion', message);
        return failure(message);
      }
      const { error } = await client.auth.signInWithPassword({ email, password });
      if (error) {
        const message = messageOf(error, genericFailure);
        errorNotice('Échec de la connexion', message);
        return failure(message);
      }
      await rememberPassword(password);
      return { error: null };
    },
    [client, applySession],
  );

  const signOut = useCallback(async (): Promise<AuthOutcome> => {
    if (isOfflineWithLocalStore()) {
      await forgetSessionAndPassword();
      setState((current) => ({ ...current, user: null, session: null, isSuperAdmin: false }));
      toast({ title: 'Déconnexion hors connexion', description: 'La session locale a été effacée.' });
      return { error: null };
    }
    const { error } = await client.auth.signOut();
    if (error) {
      const message = messageOf(error, genericFailure);
      errorNotice('Échec de la déconnexion', message);
      return failure(message);
    }
    await forgetSessionAndPassword();
    return { error: null };
  }, [client]);

  const sendPasswordResetEmail = useCallback(
    async (email: string): Promise<AuthOutcome> => {
      if (isOfflineWithLocalStore()) {
        const message = 'Connectez-vous à Internet pour demander une réinitialisation.';
        errorNotice('Hors connexion', message);
        return failure(message);
      }
      const { error } = await client.auth.resetPasswordForEmail(email, {
        redirectTo: `${window.location.origin}/update-password`,
      });
      if (error) {
        const message = messageOf(error, "Impossible d'envoyer le lien de réinitialisation.");
        errorNotice('Erreur de réinitialisation', message);
        return failure(message);
      }
      toast({
        title: 'Lien envoyé',
        description: 'Vérifiez votre boîte de réception pour le lien de réinitialisation du mot de passe.',
      });
      return { error: null };
    },
    [client],
  );

  const updateUserPassword = useCallback(
    async (password: string): Promise<AuthOutcome> => {
      if (isOfflineWithLocalStore()) {
        const message = 'Connectez-vous à Internet pour mettre à jour le mot de passe.';
        errorNotice('Hors connexion', message);
        return failure(message);
      }
      const { error } = await client.auth.updateUser({ password });
      if (error) {
        const message = messageOf(error, 'Impossible de mettre à jour le mot de passe.');
        errorNotice('Erreur de mise à jour', message);
        return failure(message);
      }
      toast({ title: 'Succès', description: 'Votre mot de passe a été mis à jour.' });
      return { error: null };
    },
    [client],
  );

  const value = useMemo<AuthContextValue>(
    () => ({ ...state, signUp, signIn, signOut, sendPasswordResetEmail, updateUserPassword }),
    [state, signUp, signIn, signOut, sendPasswordResetEmail, updateUserPassword],
  );

  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}
