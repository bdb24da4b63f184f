// The sign-in and sign-up form. In sign-in mode the company branding for the
// typed address is looked up half a second after the last keystroke; sign-up
// adds an optional telephone number in international format.

import { lazy, Suspense, useEffect, useState, type FormEvent } from 'react';
import { toast } from '../app/notices/notice-store';
import { useCompanySettings } from '../settings/company-settings-context';
import { Button } from '../ui/button';
import { Input, Label } from '../ui/form-fields';
import { useAuth } from './auth-context';

// The telephone field carries the numbering plans of every country: loaded on sign-up only.
const PhoneField = lazy(() => import('../ui/phone-field').then((module) => ({ default: module.PhoneField })));

export type SignInMode = 'sign-in' | 'sign-up';

export const brandingLookupDelayMs = 500;

interface SignInViewProps {
  mode: SignInMode;
  onModeChange(mode: SignInMode): void;
  onForgotPassword(): void;
}

export function SignInView({ mode, onModeChange, onForgotPassword }: SignInViewProps) {
  const { signIn, signUp } = useAuth();
  const { fetchSettingsForLogin } = useCompanySettings();
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [phone, setPhone] = useState<string | undefined>(undefined);
  const [busy, setBusy] = useState(false);
  const signingIn = mode === 'sign-in';

  useEffect(() => {
    if (!signingIn || email.trim() === '') return undefined;
    const timer = setTimeout(() => void fetchSettingsForLogin(email.trim()), brandingLookupDelayMs);
    return () => clearTimeout(timer);
  }, [signingIn, email, fetchSettingsForLogin]);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setBusy(true);
    try {
      if (signingIn) {
        const { error } = await signIn(email, password);
        if (error) toast({ title: 'La connexion a échoué', description: error.message, variant: 'destructive' });
        return;
      }
      const { error, signedIn } = await signUp(email, password, { data: phone ? { phone } : {} });
      if (error) {
        toast({ title: "L'inscription a échoué", description: error.message, variant: 'destructive' });
        return;
      }
      // A server that confirms accounts at once has signed the user in: no e-mail to wait for.
      toast(
        signedIn
          ? { title: 'Compte créé avec succès !' }
          : {
              title: 'Compte créé avec succès !',
              description: 'Veuillez vérifier vos e-mails pour confirmer votre inscription, puis connectez-vous.',
            },
      );
      onModeChange('sign-in');
    } finally {
      setBusy(false);
    }
  };

  return (
    <form onSubmit={(event) => void submit(event)} className="grid gap-4">
      <div className="grid gap-1.5">
        <Label htmlFor="email">Adresse e-mail</Label>
        <Input
          id="email"
          type="email"
          required
          autoComplete="email"
          placeholder="vous@exemple.com"
          value={email}
          onChange={(event) => setEmail(event.target.value)}
        />
      </div>
      {!signingIn && (
        <div className="grid gap-1.5">
          <Label htmlFor="phone">Numéro de téléphone</Label>
          <Suspense fallback={<Input disabled placeholder="Entrez le numéro de téléphone" />}>
            <PhoneField id="phone" value={phone} onChange={setPhone} placeholder="Entrez le numéro de téléphone" />
          </Suspense>
        </div>
      )}
      <div className="grid gap-1.5">
        <div className="flex items-center justify-between">
          <Label htmlFor="password">Mot de passe</Label>
          {signingIn && (
            <button type="button" onClick={onForgotPassword} className="text-sm text-blue-600 hover:underline">
              Mot de passe oublié ?
            </button>
          )}
        </div>
        <Input
          id="password"
          type="password"
          required
          autoComplete={signingIn ? 'current-password' : 'new-password'}
          placeholder="••••••••"
          value={password}
          onChange={(event) => setPassword(event.target.value)}
        />
      </div>
      <Button type="submit" disabled={busy} className="w-full">
        {busy ? 'Chargement...' : signingIn ? 'Se connecter' : "S'inscrire"}
      </Button>
      <p className="text-center text-sm text-slate-600">
        {signingIn ? 'Pas encore de compte ?' : 'Déjà un compte ?'}{' '}
        <button
          type="button"
          onClick={() => onModeChange(signingIn ? 'sign-up' : 'sign-in')}
          className="font-medium text-blue-600 hover:underline"
        >
          {signingIn ? 'Inscrivez-vous' : 'Connectez-vous'}
        </button>
      </p>
    </form>
  );
}
