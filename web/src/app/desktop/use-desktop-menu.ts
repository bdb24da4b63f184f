// Subscribes to the desktop host's menu commands while the layout is shown.
// "menu:settings" opens the company settings dialog; other names are ignored.

import { useEffect, useRef } from 'react';
import { desktopHost, menuCommandName } from './desktop-host';

export function useDesktopMenu(openSettings: () => void): void {
  const openSettingsRef = useRef(openSettings);
  openSettingsRef.current = openSettings;

  useEffect(() => {
    const host = desktopHost();
    if (!host?.onMenuAction) return undefined;
    const unsubscribe = host.onMenuAction((first: unknown) => {
      switch (menuCommandName(first)) {
        case 'menu:new':
          console.log('New document');
          break;
        case 'menu:open':
          console.log('Open document');
          break;
        case 'menu:settings':
          openSettingsRef.current();
          break;
        default:
          break;
      }
    });
    return () => unsubscribe?.();
  }, []);
}
