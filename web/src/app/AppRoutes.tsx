// The top-level routes: the public pages, the authentication page while
// signed out, and the layout (which routes the screens) while signed in.

import { Navigate, Route, Routes, useLocation } from 'react-router-dom';
import { useAuth } from '../auth/auth-context';
import { AuthPage } from '../auth/AuthPage';
import { UpdatePasswordPage } from '../auth/UpdatePasswordPage';
import { useCompanySettings } from '../settings/company-settings-context';
import { AppLayout } from './layout/AppLayout';
import { ScreenPlaceholder } from './screens/ScreenPlaceholder';

export function AppRoutes() {
  const { session } = useAuth();
  const { settings } = useCompanySettings();
  const signedIn = session !== null;
  return (
    <Routes>
      <Route path="/update-password" element={<UpdatePasswordPage />} />
      <Route path="/landing" element={<ScreenPlaceholder title="Korval" />} />
      {/* The layout turns the unknown "/dashboard" into "/". */}
      <Route path="/auth" element={signedIn ? <Navigate to="/dashboard" replace /> : <AuthPage companySettings={settings} />} />
      <Route path="/*" element={signedIn ? <AppLayout /> : <SignedOutRoot />} />
    </Routes>
  );
}

/** Signed out, "/" is the authentication page and every other path leads there. */
function SignedOutRoot() {
  const { pathname } = useLocation();
  const { settings } = useCompanySettings();
  return pathname === '/' ? <AuthPage companySettings={settings} /> : <Navigate to="/" replace />;
}
