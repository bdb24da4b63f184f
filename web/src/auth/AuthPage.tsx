// The authentication page shown while signed out: a card with the company
// branding and either the sign-in / sign-up form or the forgot-password form.
// A change of view or mode draws the new one empty.

import { Building2 } from 'lucide-react';
import { useEffect, useState } from 'react';
import { defaultCompanyName, type CompanyBranding } from '../settings/company-settings-context';
import { ForgotPasswordView } from './ForgotPasswordView';
import { SignInView, type SignInMode } from './SignInView';

export function AuthPage({ companySettings }: { companySettings: CompanyBranding }) {
  const [view, setView] = useState<'sign-in' | 'forgot-password'>('sign-in');
  const [mode, setMode] = useState<SignInMode>('sign-in');

  // After a sign-out the title would still name the last screen.
  useEffect(() => {
    document.title = companySettings.company_name || defaultCompanyName;
  }, [companySettings.company_name]);

  return (
    <main className="flex min-h-screen items-center justify-center bg-gradient-to-br from-slate-50 to-blue-50 p-4">
      <div className="w-full max-w-md rounded-xl border border-slate-200 bg-white p-8 shadow-lg">
        {view === 'sign-in' ? (
          <div key={mode} className="fade-in">
            <Branding settings={companySettings} subtitle={mode === 'sign-in' ? 'Connectez-vous à votre compte' : 'Créez un nouveau compte'} />
            <SignInView mode={mode} onModeChange={setMode} onForgotPassword={() => setView('forgot-password')} />
          </div>
        ) : (
          <div key="forgot" className="fade-in">
            <ForgotPasswordView onBack={() => setView('sign-in')} />
          </div>
        )}
      </div>
    </main>
  );
}

function Branding({ settings, subtitle }: { settings: CompanyBranding; subtitle: string }) {
  return (
    <div className="mb-6 flex flex-col items-center text-center">
      {settings.logo_url ? (
        <img src={settings.logo_url} alt="Company Logo" className="mb-3 h-16 w-16 rounded-full object-cover" />
      ) : (
        <div className="mb-3 flex h-16 w-16 items-center justify-center rounded-full bg-blue-100 text-blue-700">
          <Building2 className="h-8 w-8" />
        </div>
      )}
      <h1 data-testid="auth-company-name" className="text-2xl font-bold text-slate-900">
        {settings.company_name || defaultCompanyName}
      </h1>
      <p className="mt-1 text-sm text-slate-500">{subtitle}</p>
    </div>
  );
}
