// The frame of every signed-in screen: side menu, header, the routed screen
// (redrawn from scratch at each change of path) and a footer. Also holds the
// company settings dialog and the desktop host's start-up and menu hooks.

import { useCallback, useEffect, useState } from 'react';
import { Navigate, Route, Routes, useLocation } from 'react-router-dom';
import { CompanySettingsDialog } from '../../settings/CompanySettingsDialog';
import { useCompanySettings } from '../../settings/company-settings-context';
import { cn } from '../../ui/cn';
import { announceDesktopStartup } from '../desktop/desktop-host';
import { useDesktopMenu } from '../desktop/use-desktop-menu';
import { moduleName, pageTitle } from '../navigation';
import { useQuickActionDispatcher } from '../quick-actions';
import { RouteGuard } from '../RouteGuard';
import { screenRoutes } from '../screens/screen-routes';
import { Header } from './Header';
import { SideMenu } from './SideMenu';
import { isNarrowWindow, useNarrowWindow } from './use-narrow-window';

export function AppLayout() {
  const location = useLocation();
  const { settings } = useCompanySettings();
  const handleActionClick = useQuickActionDispatcher();
  const [menuOpen, setMenuOpen] = useState(() => !isNarrowWindow());
  const [settingsOpen, setSettingsOpen] = useState(false);
  const narrow = useNarrowWindow(useCallback((isNarrow: boolean) => setMenuOpen(!isNarrow), []));
  const openSettings = useCallback(() => setSettingsOpen(true), []);

  useDesktopMenu(openSettings);
  useEffect(() => announceDesktopStartup(), []);

  useEffect(() => {
    document.title = pageTitle(location.pathname, settings.company_name);
  }, [location.pathname, settings.company_name]);

  return (
    <div className="min-h-screen bg-slate-50">
      <SideMenu open={menuOpen} narrow={narrow} onClose={() => setMenuOpen(false)} onOpenSettings={openSettings} />
      <div className={cn('flex min-h-screen flex-col transition-[margin] duration-200', menuOpen && !narrow && 'ml-72')}>
        <Header
          heading={moduleName(location.pathname)}
          onMenuClick={() => setMenuOpen((open) => (narrow ? true : !open))}
          onOpenSettings={openSettings}
        />
        <main className="flex-1 p-4 md:p-6">
          {/* Keyed by path: leaving a screen drops everything it held. */}
          <div key={location.pathname} className="fade-in">
            <Routes location={location}>
              {screenRoutes.map((screen) => (
                <Route
                  key={screen.path}
                  path={screen.path}
                  element={<RouteGuard requiresAdmin={screen.requiresAdmin}>{screen.render({ handleActionClick })}</RouteGuard>}
                />
              ))}
              <Route path="*" element={<Navigate to="/" replace />} />
            </Routes>
          </div>
        </main>
        <footer className="border-t border-slate-200 px-6 py-3 text-center text-xs text-slate-500">
          © {new Date().getFullYear()} {settings.company_name || 'Korval'} · Korval Gestion Commerciale
        </footer>
      </div>
      <CompanySettingsDialog open={settingsOpen} onOpenChange={setSettingsOpen} />
    </div>
  );
}
