// Holds the company name and logo for the whole interface. They follow the
// session: the defaults when signed out or for the super-administrator, the
// user's own row once signed in, and fresh values after each save.

import type { SupabaseClient } from '@supabase/supabase-js';
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useAuth } from '../auth/auth-context';
import { isOfflineWithLocalStore } from '../auth/offline-session';
import { CompanySettingsContext, defaultBranding, type CompanyBranding } from './company-settings-context';
import { cacheBranding, cachedBranding, findProfileIdByUsername, readBranding } from './company-settings-reads';

interface CompanySettingsProviderProps {
  client: SupabaseClient;
  children: ReactNode;
}

export function CompanySettingsProvider({ client, children }: CompanySettingsProviderProps) {
  const { user, isSuperAdmin } = useAuth();
  const userId = user?.id ?? null;
  const [settings, setSettings] = useState<CompanyBranding>(defaultBranding);
  const [loading, setLoading] = useState(false);
  // Whose settings were read last: until the current user's are, they are loading.
  const [readFor, setReadFor] = useState<string | null | undefined>(undefined);

  // Each read takes a number; only the latest one may change the settings,
  // so a slow read for a previous user cannot overwrite the current one.
  const latestRead = useRef(0);

  /** Reads a company's branding, falling back to the cache, then to the defaults. */
  const loadBranding = useCallback(
    async (ownerId: string, consoleLabel: string): Promise<CompanyBranding> => {
      const { branding, error } = await readBranding(client, ownerId);
      if (branding) {
        await cacheBranding(branding);
        return branding;
      }
      console.error(consoleLabel, error);
      return (await cachedBranding()) ?? defaultBranding;
    },
    [client],
  );

  /** Runs one read and applies its outcome unless a newer read started meanwhile. */
  const runRead = useCallback(async (read: () => Promise<CompanyBranding>, afterwards?: () => void) => {
    latestRead.current += 1;
    const readNumber = latestRead.current;
    setLoading(true);
    let branding = defaultBranding;
    try {
      branding = await read();
    } finally {
      if (readNumber === latestRead.current) {
        setSettings(branding);
        setLoading(false);
        afterwards?.();
      }
    }
  }, []);

  const refreshSettings = useCallback(
    (): Promise<void> =>
      runRead(
        async () => {
          // The super-administrator always works under the defaults.
          if (isSuperAdmin || !userId) return defaultBranding;
          const cached = isOfflineWithLocalStore() ? await cachedBranding() : null;
          return cached ?? loadBranding(userId, 'Error fetching company settings for user:');
        },
        () => setReadFor(userId),
      ),
    [isSuperAdmin, userId, loadBranding, runRead],
  );

  const fetchSettingsForLogin = useCallback(
    (email: string): Promise<void> =>
      runRead(async () => {
        if (email.trim() === '') return defaultBranding;
        const cached = isOfflineWithLocalStore() ? await cachedBranding() : null;
        if (cached) return cached;
        const profileId = await findProfileIdByUsername(client, email);
        if (!profileId) return (await cachedBranding()) ?? defaultBranding;
        return loadBranding(profileId, 'Error fetching company settings for login:');
      }),
    [client, loadBranding, runRead],
  );

  // Follow the session: a new user (or the end of the session) reads afresh.
  useEffect(() => {
    void refreshSettings();
  }, [refreshSettings]);

  const value = useMemo(
    () => ({ settings, loading: loading || readFor !== userId, fetchSettingsForLogin, refreshSettings }),
    [settings, loading, readFor, userId, fetchSettingsForLogin, refreshSettings],
  );
  return <CompanySettingsContext.Provider value={value}>{children}</CompanySettingsContext.Provider>;
}
