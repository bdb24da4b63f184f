// Reads of the company branding: the signed-in user's own, and the one the
// sign-in page finds through a profile's user name. The local store, when a
// desktop host offers one, keeps the last branding read for offline starts.

import type { SupabaseClient } from '@supabase/supabase-js';
import { desktopDataClient } from '../data/desktop-data-client';
import { hasLocalStore } from '../data/local-store';
import type { ResultError } from '../data/query-records';
import { defaultCompanyName, type CompanyBranding } from './company-settings-context';

const cacheItem = 'companySettings';

export function toBranding(row: { company_name?: unknown; logo_url?: unknown } | null | undefined): CompanyBranding {
  const name = typeof row?.company_name === 'string' && row.company_name.trim() !== '' ? row.company_name : defaultCompanyName;
  const logo = typeof row?.logo_url === 'string' && row.logo_url !== '' ? row.logo_url : null;
  return { company_name: name, logo_url: logo };
}

/** The cached branding when the local store holds one. */
export async function cachedBranding(): Promise<CompanyBranding | null> {
  if (!hasLocalStore()) return null;
  const stored = await desktopDataClient.getItem(cacheItem);
  return typeof stored === 'object' && stored !== null && 'company_name' in stored ? toBranding(stored) : null;
}

export async function cacheBranding(branding: CompanyBranding): Promise<void> {
  if (hasLocalStore()) await desktopDataClient.setItem(cacheItem, branding);
}

type BrandingRead = { branding: CompanyBranding; error: null } | { branding: null; error: ResultError };

/** The name and logo of one user's company row; the defaults when there is none. */
export async function readBranding(client: SupabaseClient, userId: string): Promise<BrandingRead> {
  const { data, error } = await client
    .from('company_settings')
    .select('company_name, logo_url')
    .eq('user_id', userId)
    .maybeSingle();
  if (error) return { branding: null, error };
  return { branding: toBranding(data), error: null };
}

/** The id of the profile whose user name is this address, or null. */
export async function findProfileIdByUsername(client: SupabaseClient, username: string): Promise<string | null> {
  const { data, error } = await client.from('profiles').select('id').eq('username', username).maybeSingle();
  if (error || !data) return null;
  return typeof data.id === 'string' ? data.id : null;
}

