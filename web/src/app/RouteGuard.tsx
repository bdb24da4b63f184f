// Shows a screen only to a signed-in user, and administration screens only
// to the super-administrator; everyone else is redirected.

import type { ReactNode } from 'react';
import { Navigate } from 'react-router-dom';
import { useAuth } from '../auth/auth-context';
import { CenteredSpinner } from '../ui/spinner';

export function RouteGuard({ requiresAdmin = false, children }: { requiresAdmin?: boolean; children: ReactNode }) {
  const { user, loading, isSuperAdmin } = useAuth();
  if (loading) return <CenteredSpinner className="min-h-screen" />;
  if (!user) return <Navigate to="/auth" replace />;
  if (requiresAdmin && !isSuperAdmin) return <Navigate to="/" replace />;
  return <>{children}</>;
}
