// The header's user menu: the avatar (picture or the e-mail's first letter),
// the user's name and e-mail, and the entries for the profile, the company
// settings and signing out.

import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import { LogOut, Settings, User as UserIcon } from 'lucide-react';
import { useState } from 'react';
import { useAuth } from '../auth/auth-context';
import { ProfileDialog } from './ProfileDialog';

const itemClasses =
  'flex cursor-pointer select-none items-center gap-2 rounded px-2 py-1.5 text-sm text-slate-700 outline-none data-[highlighted]:bg-slate-100';

export function UserMenu({ onOpenSettings }: { onOpenSettings(): void }) {
  const { user, signOut } = useAuth();
  const [profileOpen, setProfileOpen] = useState(false);
  const metadata = user?.user_metadata ?? {};
  const avatarUrl = typeof metadata.avatar_url === 'string' && metadata.avatar_url !== '' ? metadata.avatar_url : null;
  const fullName = typeof metadata.full_name === 'string' && metadata.full_name !== '' ? metadata.full_name : 'Utilisateur';
  const initial = (user?.email?.[0] ?? 'U').toUpperCase();

  return (
    <>
      <DropdownMenu.Root>
        <DropdownMenu.Trigger
          aria-label="Menu utilisateur"
          className="flex h-9 w-9 items-center justify-center overflow-hidden rounded-full bg-blue-600 text-sm font-semibold text-white"
        >
          {avatarUrl ? <img src={avatarUrl} alt="" className="h-full w-full object-cover" /> : initial}
        </DropdownMenu.Trigger>
        <DropdownMenu.Portal>
          <DropdownMenu.Content align="end" sideOffset={6} className="z-50 min-w-56 rounded-md border border-slate-200 bg-white p-1 shadow-lg">
            <DropdownMenu.Label className="px-2 py-1.5">
              <p className="text-sm font-medium text-slate-900">{fullName}</p>
              <p className="text-xs text-slate-500">{user?.email}</p>
            </DropdownMenu.Label>
            <DropdownMenu.Separator className="my-1 h-px bg-slate-200" />
            <DropdownMenu.Item className={itemClasses} onSelect={() => setProfileOpen(true)}>
              <UserIcon className="h-4 w-4" /> Mon Profil
            </DropdownMenu.Item>
            <DropdownMenu.Item className={itemClasses} onSelect={onOpenSettings}>
              <Settings className="h-4 w-4" /> Paramètres
            </DropdownMenu.Item>
            <DropdownMenu.Separator className="my-1 h-px bg-slate-200" />
            <DropdownMenu.Item className={itemClasses} onSelect={() => void signOut()}>
              <LogOut className="h-4 w-4" /> Déconnexion
            </DropdownMenu.Item>
          </DropdownMenu.Content>
        </DropdownMenu.Portal>
      </DropdownMenu.Root>
      <ProfileDialog open={profileOpen} onOpenChange={setProfileOpen} />
    </>
  );
}
