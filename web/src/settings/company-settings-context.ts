// The company name and logo every screen can read (page title, side menu,
// sign-in page), and the hook that reads them.

import { createContext, useContext } from 'react';

export interface CompanyBranding {
  company_name: string;
  logo_url: string | null;
}

export const defaultCompanyName = 'Korval';
export const defaultBranding: CompanyBranding = { company_name: defaultCompanyName, logo_url: null };

export interface CompanySettingsContextValue {
  settings: CompanyBranding;
  loading: boolean;
  /** Shows the branding of the company whose profile has this address as user name. */
  fetchSettingsForLogin(email: string): Promise<void>;
  /** Reads the signed-in user's settings again. */
  refreshSettings(): Promise<void>;
}

export const CompanySettingsContext = createContext<CompanySettingsContextValue | null>(null);

export function useCompanySettings(): CompanySettingsContextValue {
  const value = useContext(CompanySettingsContext);
  if (!value) throw new Error('useCompanySettings is used outside the CompanySettingsProvider');
  return value;
}
