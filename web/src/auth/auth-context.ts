// What the authentication provider offers every screen, and the hook to read it.

import type { Session, User } from '@supabase/supabase-js';
import { createContext, useContext } from 'react';

export interface AuthFailure {
  message: string;
}

export interface AuthOutcome {
  error: AuthFailure | null;
}

export interface SignUpOutcome extends AuthOutcome {
  /** True when the backend confirmed the account at once and signed the user in. */
  signedIn?: boolean;
}

export interface SignUpOptions {
  data?: Record<string, unknown>;
}

export interface AuthContextValue {
  user: User | null;
  session: Session | null;
  /** True until the first session is applied; never true again. */
  loading: boolean;
  isSuperAdmin: boolean;
  signUp(email: string, password: string, options?: SignUpOptions): Promise<SignUpOutcome>;
  signIn(email: string, password: string): Promise<AuthOutcome>;
  signOut(): Promise<AuthOutcome>;
  sendPasswordResetEmail(email: string): Promise<AuthOutcome>;
  updateUserPassword(password: string): Promise<AuthOutcome>;
}

export const AuthContext = createContext<AuthContextValue | null>(null);

export function useAuth(): AuthContextValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error('useAuth is used outside the AuthProvider');
  return value;
}
