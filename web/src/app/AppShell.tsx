// The interface nested from the outside in: router, authentication, company
// settings, then the notice area beside the error boundary around the root.

import type { SupabaseClient } from '@supabase/supabase-js';
import { BrowserRouter } from 'react-router-dom';
import { AuthProvider } from '../auth/AuthProvider';
import { CompanySettingsProvider } from '../settings/CompanySettingsProvider';
import { App } from './App';
import { ErrorBoundary } from './ErrorBoundary';
import { NoticeArea } from './notices/NoticeArea';

export function AppShell({ client, adminEmail }: { client: SupabaseClient; adminEmail: string }) {
  return (
    <BrowserRouter>
      <AuthProvider client={client} adminEmail={adminEmail}>
        <CompanySettingsProvider client={client}>
          <NoticeArea />
          <ErrorBoundary>
            <App />
          </ErrorBoundary>
        </CompanySettingsProvider>
      </AuthProvider>
    </BrowserRouter>
  );
}
