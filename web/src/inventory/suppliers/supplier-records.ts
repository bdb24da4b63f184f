// Supplier rows, the six text fields the supplier form edits and sends,
// the form's e-mail check, and the short list the product form chooses from.

import { backendClient } from '../../data/backend-client';
import type { Row } from '../../data/query-records';
import type { Choice } from '../shared/ChoiceList';

export interface SupplierRow extends Row {
  id: string;
  name: string;
  contact_person: string | null;
  phone: string | null;
  email: string | null;
  address: string | null;
  notes: string | null;
}

/** What the form edits and always sends whole; a blank field is sent as ''. */
export interface SupplierFields {
  name: string;
  contact_person: string;
  phone: string;
  email: string;
  address: string;
  notes: string;
}

export const supplierPageSize = 8;

export function supplierFields(supplier: SupplierRow | null): SupplierFields {
  return {
    name: supplier?.name ?? '',
    contact_person: supplier?.contact_person ?? '',
    phone: supplier?.phone ?? '',
    email: supplier?.email ?? '',
    address: supplier?.address ?? '',
    notes: supplier?.notes ?? '',
  };
}

// A local part, "@", and a domain of dot-separated labels with at least one dot.
const emailPattern =
  /^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)+$/;

export function isWellFormedEmail(email: string): boolean {
  return emailPattern.test(email);
}

/** The e-mail problem to show under the field, or null when it may be saved. */
export function emailProblem(email: string): string | null {
  if (email.trim() === '' || isWellFormedEmail(email.trim())) return null;
  return "L'adresse email n'est pas valide (exemple : contact@fournisseur.com).";
}

/** Every supplier's id and name for a choice list; a failed read gives none. */
export async function readSupplierChoices(): Promise<Choice[]> {
  const { data, error } = await backendClient().from('suppliers').select('id, name');
  if (error) {
    console.error('Impossible de charger les fournisseurs:', error.message);
    return [];
  }
  return (data ?? []) as Choice[];
}
