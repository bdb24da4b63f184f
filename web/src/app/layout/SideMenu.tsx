// The side menu: the company's name and logo, the navigation entries, the
// administration entries for the super-administrator, and the settings and
// sign-out buttons. Fixed on wide windows; a sliding panel on narrow ones.

import { Building2, LogOut, Settings, X } from 'lucide-react';
import { NavLink, useLocation } from 'react-router-dom';
import { useAuth } from '../../auth/auth-context';
import { useCompanySettings } from '../../settings/company-settings-context';
import { cn } from '../../ui/cn';
import { administrationEntries, isEntryActive, navigationEntries, type MenuEntry } from '../navigation';

interface SideMenuProps {
  open: boolean;
  narrow: boolean;
  onClose(): void;
  onOpenSettings(): void;
}

export function SideMenu({ open, narrow, onClose, onOpenSettings }: SideMenuProps) {
  const { isSuperAdmin, signOut } = useAuth();
  const { settings } = useCompanySettings();
  const { pathname } = useLocation();
  const closeIfNarrow = () => narrow && onClose();

  const entryLinks = (entries: readonly MenuEntry[]) =>
    entries.map((entry) => (
      <NavLink
        key={entry.path}
        to={entry.path}
        onClick={closeIfNarrow}
        data-active={isEntryActive(entry.path, pathname)}
        className={cn(
          'block rounded-md px-3 py-2 text-sm font-medium transition-colors',
          isEntryActive(entry.path, pathname) ? 'bg-blue-600 text-white' : 'text-slate-300 hover:bg-slate-800 hover:text-white',
        )}
      >
        {entry.label}
      </NavLink>
    ));

  return (
    <>
      {narrow && open && <div data-testid="side-menu-backdrop" className="fixed inset-0 z-40 bg-black/50" onClick={onClose} />}
      <aside
        data-testid="side-menu"
        data-open={open}
        aria-hidden={!open}
        className={cn(
          'fixed inset-y-0 left-0 z-50 flex flex-col bg-slate-900 text-white transition-transform duration-200',
          narrow ? 'w-64' : 'w-72',
          open ? 'translate-x-0' : '-translate-x-full invisible',
        )}
      >
        <div className="flex items-center gap-3 border-b border-slate-800 px-5 py-5">
          {settings.logo_url ? (
            <img src={settings.logo_url} alt="Logo" data-testid="side-menu-logo" className="h-10 w-10 rounded-full object-cover" />
          ) : (
            <div className="flex h-10 w-10 items-center justify-center rounded-full bg-blue-600">
              <Building2 className="h-5 w-5" />
            </div>
          )}
          <div className="min-w-0">
            <p data-testid="side-menu-company" className="truncate font-semibold">
              {settings.company_name || 'Korval'}
            </p>
            <p className="text-xs text-slate-400">Gestion Commerciale</p>
          </div>
          {narrow && (
            <button type="button" aria-label="Fermer le menu" onClick={onClose} className="ml-auto rounded p-1 hover:bg-slate-800">
              <X className="h-5 w-5" />
            </button>
          )}
        </div>
        <nav className="flex-1 overflow-y-auto px-3 py-4">
          <p className="px-3 pb-2 text-xs font-semibold uppercase tracking-wider text-slate-500">Navigation</p>
          <div className="grid gap-1">{entryLinks(navigationEntries)}</div>
          {isSuperAdmin && (
            <>
              <p className="px-3 pb-2 pt-6 text-xs font-semibold uppercase tracking-wider text-slate-500">Administration</p>
              <div className="grid gap-1">{entryLinks(administrationEntries)}</div>
            </>
          )}
        </nav>
        <div className="grid gap-1 border-t border-slate-800 p-3">
          <button
            type="button"
            onClick={() => {
              closeIfNarrow();
              onOpenSettings();
            }}
            className="flex items-center gap-2 rounded-md px-3 py-2 text-sm text-slate-300 hover:bg-slate-800 hover:text-white"
          >
            <Settings className="h-4 w-4" /> Paramètres
          </button>
          <button
            type="button"
            onClick={() => void signOut()}
            className="flex items-center gap-2 rounded-md px-3 py-2 text-sm text-slate-300 hover:bg-slate-800 hover:text-white"
          >
            <LogOut className="h-4 w-4" /> Déconnexion
          </button>
        </div>
      </aside>
    </>
  );
}
