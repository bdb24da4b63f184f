// The quick-create field under the category list: adds a category named as
// typed, then hands it to the form, which appends it and chooses it.

import { Plus } from 'lucide-react';
import { useState } from 'react';
import { toast } from '../../app/notices/notice-store';
import { useAuth } from '../../auth/auth-context';
import { Button } from '../../ui/button';
import { Input } from '../../ui/form-fields';
import { Spinner } from '../../ui/spinner';
import type { Choice } from '../shared/ChoiceList';
import { createCategory } from './category-records';

export function CategoryQuickCreate({ onCreated }: { onCreated(category: Choice): void }) {
  const { user } = useAuth();
  const [name, setName] = useState('');
  const [creating, setCreating] = useState(false);
  const blank = name.trim() === '';

  const create = async () => {
    if (blank || !user || creating) return;
    setCreating(true);
    const category = await createCategory(name, user.id);
    setCreating(false);
    if (!category) {
      toast({ title: 'Erreur', description: "Impossible d'ajouter la catégorie.", variant: 'destructive' });
      return;
    }
    onCreated(category);
    setName('');
    toast({ title: 'Succès', description: `Catégorie "${category.name}" ajoutée.` });
  };

  return (
    <div className="flex gap-2">
      <Input
        aria-label="Nouvelle catégorie"
        placeholder="Ou créer une nouvelle catégorie"
        value={name}
        onChange={(event) => setName(event.target.value)}
        onKeyDown={(event) => {
          // Enter adds the category rather than submitting anything else.
          if (event.key === 'Enter') {
            event.preventDefault();
            void create();
          }
        }}
      />
      <Button variant="outline" size="icon" aria-label="Ajouter la catégorie" disabled={blank || creating} onClick={() => void create()}>
        {creating ? <Spinner className="h-4 w-4" /> : <Plus className="h-4 w-4" />}
      </Button>
    </div>
  );
}
