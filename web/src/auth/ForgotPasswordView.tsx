// The forgot-password form: sends the reset link and stays open afterwards.

import { useState, type FormEvent } from 'react';
import { Button } from '../ui/button';
import { Input, Label } from '../ui/form-fields';
import { useAuth } from './auth-context';

export function ForgotPasswordView({ onBack }: { onBack(): void }) {
  const { sendPasswordResetEmail } = useAuth();
  const [email, setEmail] = useState('');
  const [sending, setSending] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setSending(true);
    await sendPasswordResetEmail(email);
    setSending(false);
  };

  return (
    <form onSubmit={(event) => void submit(event)} className="grid gap-4">
      <div className="text-center">
        <h1 className="text-2xl font-bold text-slate-900">Mot de passe oublié ?</h1>
        <p className="mt-1 text-sm text-slate-500">Entrez votre e-mail pour recevoir un lien de réinitialisation.</p>
      </div>
      <div className="grid gap-1.5">
        <Label htmlFor="reset-email">Adresse e-mail</Label>
        <Input
          id="reset-email"
          type="email"
          required
          placeholder="vous@exemple.com"
          value={email}
          onChange={(event) => setEmail(event.target.value)}
        />
      </div>
      <Button type="submit" disabled={sending} className="w-full">
        {sending ? 'Envoi en cours...' : 'Envoyer le lien'}
      </Button>
      <button type="button" onClick={onBack} className="text-center text-sm text-blue-600 hover:underline">
        Retour à la connexion
      </button>
    </form>
  );
}
