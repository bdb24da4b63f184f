// The supplier form: a dialog that adds a supplier or edits one. It checks
// the e-mail and the name, then inserts or updates the six text fields and
// tells the screen to reload its page. Mounted on each opening, so its
// fields always start from the supplier being edited (or empty).

import { useState, type ChangeEvent, type FormEvent, type ReactNode } from 'react';
import { toast } from '../../app/notices/notice-store';
import { useAuth } from '../../auth/auth-context';
import { backendClient } from '../../data/backend-client';
import { Button } from '../../ui/button';
import { Dialog, DialogContent, DialogFooter } from '../../ui/dialog';
import { Input, Label, Textarea } from '../../ui/form-fields';
import { Spinner } from '../../ui/spinner';
import { emailProblem, supplierFields, type SupplierFields, type SupplierRow } from './supplier-records';

interface SupplierFormDialogProps {
  /** The supplier being edited, or null for a new one. */
  supplier: SupplierRow | null;
  onClose(): void;
  onSaved(): void;
}

export function SupplierFormDialog({ supplier, onClose, onSaved }: SupplierFormDialogProps) {
  const { user } = useAuth();
  const [fields, setFields] = useState<SupplierFields>(() => supplierFields(supplier));
  const [emailError, setEmailError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const editing = supplier !== null;

  const setField = (name: keyof SupplierFields) => (event: ChangeEvent<HTMLInputElement | HTMLTextAreaElement>) => {
    const value = event.target.value;
    setFields((previous) => ({ ...previous, [name]: value }));
    if (name === 'email') setEmailError(null);
  };

  const save = async (event: FormEvent) => {
    event.preventDefault();
    const problem = emailProblem(fields.email);
    if (problem) {
      setEmailError(problem);
      return;
    }
    if (fields.name === '') {
      toast({ title: 'Champ obligatoire', description: "Le nom de l'entreprise est requis.", variant: 'destructive' });
      return;
    }
    const values = { ...fields, email: fields.email.trim() };
    setSaving(true);
    try {
      const suppliers = backendClient().from('suppliers');
      const { error } = editing
        ? await suppliers.update(values).eq('id', supplier.id)
        : await suppliers.insert({ ...values, user_id: user?.id });
      if (error) {
        const verb = editing ? 'modifier' : 'ajouter';
        toast({ title: 'Erreur', description: `Impossible de ${verb} le fournisseur. ${error.message}`, variant: 'destructive' });
        return;
      }
      toast({ title: 'Succès !', description: `Le fournisseur a été ${editing ? 'modifié' : 'ajouté'}.` });
      onSaved();
      onClose();
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open onOpenChange={(open) => !open && !saving && onClose()}>
      <DialogContent
        title={editing ? 'Modifier le fournisseur' : 'Ajouter un fournisseur'}
        description={
          editing ? 'Mettez à jour les informations du fournisseur ci-dessous.' : 'Entrez les informations du nouveau fournisseur ci-dessous.'
        }
        className="max-w-2xl"
      >
        <form noValidate onSubmit={(event) => void save(event)} className="grid gap-4">
          <div className="grid gap-4 sm:grid-cols-2">
            <Field id="supplier-name" label="Nom de l'entreprise">
              <Input id="supplier-name" placeholder="Nom du fournisseur" value={fields.name} onChange={setField('name')} />
            </Field>
            <Field id="supplier-contact" label="Nom du contact">
              <Input
                id="supplier-contact"
                placeholder="Nom de la personne à contacter"
                value={fields.contact_person}
                onChange={setField('contact_person')}
              />
            </Field>
          </div>
          <div className="grid gap-4 sm:grid-cols-2">
            <Field id="supplier-phone" label="Téléphone">
              <Input id="supplier-phone" type="tel" placeholder="Numéro de téléphone" value={fields.phone} onChange={setField('phone')} />
            </Field>
            <Field id="supplier-email" label="Email">
              <Input
                id="supplier-email"
                type="email"
                placeholder="Adresse email"
                value={fields.email}
                onChange={setField('email')}
                aria-invalid={emailError !== null}
                aria-describedby={emailError ? 'supplier-email-error' : undefined}
              />
              {emailError && (
                <p id="supplier-email-error" role="alert" className="text-xs text-red-600">
                  {emailError}
                </p>
              )}
            </Field>
          </div>
          <Field id="supplier-address" label="Adresse">
            <Input id="supplier-address" placeholder="Adresse complète" value={fields.address} onChange={setField('address')} />
          </Field>
          <Field id="supplier-notes" label="Notes">
            <Textarea id="supplier-notes" placeholder="Informations supplémentaires" value={fields.notes} onChange={setField('notes')} />
          </Field>
          <DialogFooter>
            <Button variant="outline" disabled={saving} onClick={onClose}>
              Annuler
            </Button>
            <Button type="submit" disabled={saving}>
              {saving && <Spinner className="h-4 w-4 text-white" />}
              {editing ? 'Mettre à jour' : 'Ajouter'}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}

function Field({ id, label, children }: { id: string; label: string; children: ReactNode }) {
  return (
    <div className="grid content-start gap-1.5">
      <Label htmlFor={id}>{label}</Label>
      {children}
    </div>
  );
}
