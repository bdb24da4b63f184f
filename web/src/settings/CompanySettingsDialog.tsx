// The company settings dialog: reads the user's whole company row each time
// it opens, previews a chosen logo at once, and on save uploads the logo
// first, then upserts the row keyed on the user, then refreshes the branding.

import { useEffect, useRef, useState, type ChangeEvent, type FormEvent, type ReactNode } from 'react';
import { useAuth } from '../auth/auth-context';
import { backendClient } from '../data/backend-client';
import type { Row } from '../data/query-records';
import { toast } from '../app/notices/notice-store';
import { Button } from '../ui/button';
import { Dialog, DialogContent, DialogFooter } from '../ui/dialog';
import { Input, Label, Textarea } from '../ui/form-fields';
import { Spinner } from '../ui/spinner';
import { uploadCompanyLogo } from './company-logo';
import { useCompanySettings } from './company-settings-context';

const maxLogoBytes = 2 * 1024 * 1024;

interface CompanySettingsDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

export function CompanySettingsDialog({ open, onOpenChange }: CompanySettingsDialogProps) {
  const { user } = useAuth();
  const { settings, refreshSettings } = useCompanySettings();
  const [form, setForm] = useState<Row>({});
  const [logoFile, setLogoFile] = useState<File | null>(null);
  const [preview, setPreview] = useState<string | null>(null);
  const [reading, setReading] = useState(false);
  const [saving, setSaving] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);
  // Read when the dialog opens; a later change of the branding must not re-read.
  const providerName = useRef(settings.company_name);
  providerName.current = settings.company_name;
  const userId = user?.id;

  useEffect(() => {
    if (!open || !userId) return;
    let current = true;
    setReading(true);
    void (async () => {
      const { data, error } = await backendClient().from('company_settings').select('*').eq('user_id', userId).maybeSingle();
      if (!current) return;
      if (error) {
        toast({ title: 'Erreur', description: 'Impossible de charger les paramètres.', variant: 'destructive' });
      } else if (data) {
        setForm(data as Row);
        setPreview(text((data as Row).logo_url) || null);
      } else {
        setForm((previous) => ({ ...previous, company_name: providerName.current || 'Mon Entreprise' }));
      }
      setReading(false);
    })();
    return () => {
      current = false;
    };
  }, [open, userId]);

  const setField = (name: string) => (event: ChangeEvent<HTMLInputElement | HTMLTextAreaElement>) =>
    setForm((previous) => ({ ...previous, [name]: event.target.value }));

  const chooseFile = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = '';
    if (!file) return;
    if (file.size > maxLogoBytes) {
      toast({ title: 'Erreur Upload', description: 'Le logo dépasse 2 Mo.', variant: 'destructive' });
      return;
    }
    setLogoFile(file);
    const reader = new FileReader();
    reader.onload = () => setPreview(typeof reader.result === 'string' ? reader.result : null);
    reader.readAsDataURL(file);
  };

  const close = () => {
    // A cancelled choice is dropped, so a later save does not upload it unseen.
    setLogoFile(null);
    onOpenChange(false);
  };

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (!user) return;
    setSaving(true);
    try {
      let logoUrl = text(form.logo_url) || null;
      if (logoFile) {
        const uploaded = await uploadCompanyLogo(backendClient(), user.id, logoFile);
        if (!uploaded) {
          toast({ title: 'Erreur Upload', description: "Impossible d'uploader le logo.", variant: 'destructive' });
          return;
        }
        logoUrl = uploaded;
      }
      const row = { ...form, user_id: user.id, logo_url: logoUrl, updated_at: new Date().toISOString() };
      const { error } = await backendClient().from('company_settings').upsert(row, { onConflict: 'user_id' });
      if (error) {
        toast({ title: 'Erreur', description: 'Impossible de sauvegarder les paramètres.', variant: 'destructive' });
        return;
      }
      setLogoFile(null);
      setForm(row);
      toast({ title: 'Succès', description: 'Paramètres sauvegardés.' });
      await refreshSettings();
      onOpenChange(false);
    } finally {
      setSaving(false);
    }
  };

  const initial = (text(form.company_name).trim()[0] ?? 'E').toUpperCase();

  return (
    <Dialog open={open} onOpenChange={(next) => (next ? onOpenChange(true) : close())}>
      <DialogContent title="Paramètres de l'entreprise" description="Gérez les informations de votre entreprise et votre logo.">
        {reading ? (
          <div className="flex justify-center py-10">
            <Spinner className="h-8 w-8" />
          </div>
        ) : (
          <form id="company-settings-form" onSubmit={(event) => void save(event)} className="grid gap-4">
            <div className="flex items-center gap-4">
              <div className="flex h-16 w-16 shrink-0 items-center justify-center overflow-hidden rounded-full bg-blue-100 text-2xl font-bold text-blue-700">
                {preview ? <img src={preview} alt="Logo" data-testid="logo-preview" className="h-full w-full object-cover" /> : initial}
              </div>
              <div className="grid gap-1">
                <Label htmlFor="company-logo">Logo de l'entreprise</Label>
                <div className="flex items-center gap-2">
                  <Button variant="outline" size="sm" onClick={() => fileInput.current?.click()}>
                    Changer
                  </Button>
                  <span className="text-xs text-slate-500">PNG, JPG, SVG. Max 2MB.</span>
                </div>
                <input
                  id="company-logo"
                  ref={fileInput}
                  type="file"
                  accept="image/png,image/jpeg,image/svg+xml"
                  className="hidden"
                  onChange={chooseFile}
                />
              </div>
            </div>
            <Field id="company_name" label="Nom de l'entreprise">
              <Input id="company_name" value={text(form.company_name)} onChange={setField('company_name')} />
            </Field>
            <Field id="tax_id" label="Numéro d'identification fiscale">
              <Input id="tax_id" value={text(form.tax_id)} onChange={setField('tax_id')} />
            </Field>
            <Field id="address" label="Adresse">
              <Textarea id="address" value={text(form.address)} onChange={setField('address')} />
            </Field>
            <Field id="company_phone" label="Téléphone">
              <Input id="company_phone" type="tel" value={text(form.phone)} onChange={setField('phone')} />
            </Field>
            <Field id="company_email" label="Email">
              <Input id="company_email" type="email" value={text(form.email)} onChange={setField('email')} />
            </Field>
          </form>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={close}>
            Annuler
          </Button>
          <Button type="submit" form="company-settings-form" disabled={reading || saving}>
            {saving && <Spinner className="h-4 w-4 text-white" />}
            Sauvegarder
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

function Field({ id, label, children }: { id: string; label: string; children: ReactNode }) {
  return (
    <div className="grid gap-1.5">
      <Label htmlFor={id}>{label}</Label>
      {children}
    </div>
  );
}

