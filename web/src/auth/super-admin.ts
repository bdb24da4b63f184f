// Who the interface treats as the super-administrator: the configured
// administrator address in any letter case, or a user whose metadata says so
// with a real boolean. The server decides the actual right; this only decides
// what the interface shows.

import type { User } from '@supabase/supabase-js';

export function isSuperAdminUser(user: Pick<User, 'email' | 'user_metadata'> | null | undefined, adminEmail: string): boolean {
  if (!user) return false;
  const admin = adminEmail.trim().toLowerCase();
  if (admin !== '' && (user.email ?? '').toLowerCase() === admin) return true;
  return user.user_metadata?.is_super_admin === true;
}
