// Product categories: the choice list the product form reads, and the
// quick-create that inserts a category under the signed-in user.

import { backendClient } from '../../data/backend-client';
import type { Choice } from '../shared/ChoiceList';

/** Every category's id and name, in the backend's order; a failed read is only logged. */
export async function readCategoryChoices(): Promise<Choice[]> {
  const { data, error } = await backendClient().from('product_categories').select('id, name');
  if (error) {
    console.error('Impossible de charger les catégories:', error.message);
    return [];
  }
  return (data ?? []) as Choice[];
}

/** Inserts a category named exactly as typed; null when the backend refuses it. */
export async function createCategory(name: string, userId: string): Promise<Choice | null> {
  const { data, error } = await backendClient()
    .from('product_categories')
    .insert({ name, user_id: userId })
    .select('id, name')
    .single();
  if (error || !data) {
    if (error) console.error("Impossible d'ajouter la catégorie:", error.message);
    return null;
  }
  return data as Choice;
}
