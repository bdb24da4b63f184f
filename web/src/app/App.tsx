// The application root: starts the desktop synchronisation loop, says which
// mode it runs in, shows the loading screen while the session and company
// settings are established, then the routes.

import { useEffect, useState } from 'react';
import { useAuth } from '../auth/auth-context';
import { backendClient } from '../data/backend-client';
import { startDesktopSync } from '../data/desktop-sync';
import { useCompanySettings } from '../settings/company-settings-context';
import { AppRoutes } from './AppRoutes';
import { isDesktopMode } from './desktop/desktop-host';
import { LoadingScreen } from './LoadingScreen';

export function App() {
  const { loading: sessionLoading, session } = useAuth();
  const { loading: settingsLoading } = useCompanySettings();
  const [modeText, setModeText] = useState('');

  useEffect(() => {
    const loop = startDesktopSync(backendClient());
    const text = isDesktopMode() ? 'Mode desktop : hôte de bureau détecté' : 'Web mode';
    setModeText(text);
    console.log(`[app] ${text}`);
    return () => loop.stop();
  }, []);

  if (sessionLoading || (session && settingsLoading)) return <LoadingScreen modeText={modeText} />;
  return <AppRoutes />;
}
