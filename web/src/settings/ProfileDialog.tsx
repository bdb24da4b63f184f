// The profile dialog: reads the user's full name and user name each time it
// opens and updates them in the user's profile row. The e-mail is shown but
// cannot be changed here.

import { useEffect, useState, type FormEvent } from 'react';
import { useAuth } from '../auth/auth-context';
import { backendClient } from '../data/backend-client';
import { toast } from '../app/notices/notice-store';
import { Button } from '../ui/button';
import { Dialog, DialogContent, DialogFooter } from '../ui/dialog';
import { Input, Label } from '../ui/form-fields';
import { Spinner } from '../ui/spinner';

interface ProfileDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
}

export function ProfileDialog({ open, onOpenChange }: ProfileDialogProps) {
  const { user } = useAuth();
  const userId = user?.id;
  const [fullName, setFullName] = useState('');
  const [username, setUsername] = useState('');
  const [reading, setReading] = useState(false);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (!open || !userId) return;
    let current = true;
    setReading(true);
    void (async () => {
      const { data, error } = await backendClient().from('profiles').select('full_name, username').eq('id', userId).maybeSingle();
      if (!current) return;
      if (error) {
        toast({ title: 'Erreur', description: 'Impossible de charger le profil.', variant: 'destructive' });
      } else if (data) {
        setFullName(typeof data.full_name === 'string' ? data.full_name : '');
        setUsername(typeof data.username === 'string' ? data.username : '');
      }
      setReading(false);
    })();
    return () => {
      current = false;
    };
  }, [open, userId]);

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (!userId) return;
    setSaving(true);
    const { error } = await backendClient()
      .from('profiles')
      .update({ full_name: fullName, username })
      .eq('id', userId);
    setSaving(false);
    if (error) {
      toast({ title: 'Erreur', description: 'La mise à jour a échoué.', variant: 'destructive' });
      return;
    }
    toast({ title: 'Succès', description: 'Votre profil a été mis à jour.' });
    onOpenChange(false);
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent title="Modifier le profil" description="Mettez à jour vos informations personnelles ici.">
        {reading ? (
          <div className="flex justify-center py-10">
            <Spinner className="h-8 w-8" />
          </div>
        ) : (
          <form onSubmit={(event) => void save(event)} className="grid gap-4">
            <div className="grid gap-1.5">
              <Label htmlFor="profile_email">Email</Label>
              <Input id="profile_email" value={user?.email ?? ''} disabled readOnly />
            </div>
            <div className="grid gap-1.5">
              <Label htmlFor="profile_full_name">Nom complet</Label>
              <Input id="profile_full_name" value={fullName} onChange={(event) => setFullName(event.target.value)} />
            </div>
            <div className="grid gap-1.5">
              <Label htmlFor="profile_username">Nom d'utilisateur</Label>
              <Input id="profile_username" value={username} onChange={(event) => setUsername(event.target.value)} />
            </div>
            <DialogFooter>
              <Button type="submit" disabled={saving}>
                {saving && <Spinner className="h-4 w-4 text-white" />}
                Enregistrer
              </Button>
            </DialogFooter>
          </form>
        )}
      </DialogContent>
    </Dialog>
  );
}
