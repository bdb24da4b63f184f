// The password update page, reached from the reset e-mail's link (the backend
// client turns the link into a session as the page loads) or while signed in.
// Without a session it sends the user to the sign-in page.

import { useEffect, useRef, useState, type FormEvent } from 'react';
import { useNavigate } from 'react-router-dom';
import { toast } from '../app/notices/notice-store';
import { Button } from '../ui/button';
import { Input, Label } from '../ui/form-fields';
import { useAuth } from './auth-context';

export const returnHomeDelayMs = 2000;

export function UpdatePasswordPage() {
  const { session, updateUserPassword } = useAuth();
  const navigate = useNavigate();
  const [password, setPassword] = useState('');
  const [updating, setUpdating] = useState(false);
  const returnTimer = useRef<ReturnType<typeof setTimeout>>(undefined);

  useEffect(() => {
    if (session) return;
    toast({
      title: 'Session invalide',
      description: 'Vous devez être connecté pour mettre à jour votre mot de passe. Veuillez vous reconnecter.',
      variant: 'destructive',
    });
    navigate('/auth');
  }, [session, navigate]);

  useEffect(() => () => clearTimeout(returnTimer.current), []);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setUpdating(true);
    const { error } = await updateUserPassword(password);
    setUpdating(false);
    if (!error) returnTimer.current = setTimeout(() => navigate('/'), returnHomeDelayMs);
  };

  if (!session) return null;
  return (
    <main className="flex min-h-screen items-center justify-center bg-gradient-to-br from-slate-50 to-blue-50 p-4">
      <form onSubmit={(event) => void submit(event)} className="grid w-full max-w-md gap-4 rounded-xl border border-slate-200 bg-white p-8 shadow-lg">
        <div className="text-center">
          <h1 className="text-2xl font-bold text-slate-900">Réinitialiser le mot de passe</h1>
          <p className="mt-1 text-sm text-slate-500">Entrez votre nouveau mot de passe ci-dessous.</p>
        </div>
        <div className="grid gap-1.5">
          <Label htmlFor="new-password">Nouveau mot de passe</Label>
          <Input
            id="new-password"
            type="password"
            required
            autoComplete="new-password"
            placeholder="••••••••"
            value={password}
            onChange={(event) => setPassword(event.target.value)}
          />
        </div>
        <Button type="submit" disabled={updating} className="w-full">
          {updating ? 'Mise à jour...' : 'Mettre à jour le mot de passe'}
        </Button>
      </form>
    </main>
  );
}
