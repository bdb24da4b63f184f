// The application root: starts the desktop synchronisation loop, says which
// mode it runs in, shows the loading screen while the session and company
// settings are established, then the routes.

import { useEffect, useRef, useState } from 'react';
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
  // Only the first read of a session's settings holds the screens back; a
  // later refresh (after a save) must not tear down the open screen.
  const settingsShownForUser = useRef<string | null>(null);

  useEffect(() => {
    const loop = startDesktopSync(backendClient());
    const text = isDesktopMode() ? 'Mode desktop : hôte de bureau détecté' : 'Web mode';
    setModeText(text);
    console.log(`[app] ${text}`);
    return () => loop.stop();
  }, []);

  const userId = session?.user?.id ?? null;
  const firstSettingsRead = settingsLoading && settingsShownForUser.current !== userId;
  if (sessionLoading || (session && firstSettingsRead)) return <LoadingScreen modeText={modeText} />;
  settingsShownForUser.current = userId;
  return <AppRoutes />;
}
