// Holds the company name and logo for the whole interface. They follow the
// session: the defaults when signed out or for the super-administrator, the
// user's own row once signed in, and fresh values after each save.

import type { SupabaseClient } from '@supabase/supabase-js';
import { useCallback, useEffect, useMemo, useState, type ReactNode } from 'react';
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
  // Loading until the first read for the current session has run.
  const [loading, setLoading] = useState(true);

  /** Reads a company's branding, falling back to the cache, then to the defaults. */
  const loadBranding = useCallback(
    async (ownerId: string, consoleLabel: string): Promise<void> => {
      const { branding, error } = await readBranding(client, ownerId);
      if (branding) {
        setSettings(branding);
        await cacheBranding(branding);
        return;
      }
      console.error(consoleLabel, error);
      setSettings((await cachedBranding()) ?? defaultBranding);
    },
    [client],
  );

  const refreshSettings = useCallback(async (): Promise<void> => {
    if (isSuperAdmin || !userId) {
      setSettings(defaultBranding);
      setLoading(false);
      return;
    }
    setLoading(true);
    try {
      const cached = isOfflineWithLocalStore() ? await cachedBranding() : null;
      if (cached) setSettings(cached);
      else await loadBranding(userId, 'Error fetching company settings for user:');
    } finally {
      setLoading(false);
    }
  }, [isSuperAdmin, userId, loadBranding]);

  const fetchSettingsForLogin = useCallback(
    async (email: string): Promise<void> => {
      if (email.trim() === '') {
        setSettings(defaultBranding);
        return;
      }
      setLoading(true);
      try {
        const cached = isOfflineWithLocalStore() ? await cachedBranding() : null;
        if (cached) {
          setSettings(cached);
          return;
        }
        const profileId = await findProfileIdByUsername(client, email);
        if (!profileId) {
          setSettings((await cachedBranding()) ?? defaultBranding);
          return;
        }
        await loadBranding(profileId, 'Error fetching company settings for login:');
      } finally {
        setLoading(false);
      }
    },
    [client, loadBranding],
  );

  // Follow the session: a new user (or the end of the session) reads afresh.
  useEffect(() => {
    void refreshSettings();
  }, [refreshSettings]);

  const value = useMemo(
    () => ({ settings, loading, fetchSettingsForLogin, refreshSettings }),
    [settings, loading, fetchSettingsForLogin, refreshSettings],
  );
  return <CompanySettingsContext.Provider value={value}>{children}</CompanySettingsContext.Provider>;
}
