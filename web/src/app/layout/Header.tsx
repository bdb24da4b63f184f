// The header above every signed-in screen: menu button, module name, search
// field, synchronisation, notifications, user menu and, under a desktop host,
// the window buttons.

import { Menu, Search } from 'lucide-react';
import { NotificationsBell } from '../../settings/NotificationsBell';
import { UserMenu } from '../../settings/UserMenu';
import { Button } from '../../ui/button';
import { WindowButtons } from '../desktop/WindowButtons';
import { SyncButton } from './SyncButton';

interface HeaderProps {
  heading: string;
  onMenuClick(): void;
  onOpenSettings(): void;
}

export function Header({ heading, onMenuClick, onOpenSettings }: HeaderProps) {
  return (
    <header className="sticky top-0 z-30 flex h-16 items-center gap-3 border-b border-slate-200 bg-white/95 px-4 backdrop-blur">
      <Button variant="ghost" size="icon" aria-label="Ouvrir le menu" data-testid="menu-button" onClick={onMenuClick}>
        <Menu className="h-5 w-5" />
      </Button>
      <h1 data-testid="page-heading" className="truncate text-lg font-semibold text-slate-900">
        {heading}
      </h1>
      <div className="ml-auto hidden items-center sm:flex">
        <div className="relative">
          <Search className="pointer-events-none absolute left-2.5 top-2.5 h-4 w-4 text-slate-400" />
          <input
            type="search"
            placeholder="Rechercher..."
            className="h-9 w-48 rounded-md border border-slate-300 bg-white pl-8 pr-3 text-sm focus:outline-none focus:ring-2 focus:ring-blue-500 lg:w-64"
          />
        </div>
      </div>
      <div className="ml-auto flex items-center gap-1 sm:ml-0">
        <SyncButton />
        <NotificationsBell />
        <UserMenu onOpenSettings={onOpenSettings} />
        <WindowButtons />
      </div>
    </header>
  );
}
