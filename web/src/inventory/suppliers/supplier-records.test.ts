// The supplier form's e-mail check and the fields it starts from.

import { describe, expect, it } from 'vitest';
import { emailProblem, supplierFields, type SupplierRow } from './supplier-records';

describe('e-mail check', () => {
  it.each(['', '   ', 'contact@fournisseur.com', 'a.b+c@sous.domaine.sn', ' ventes@shop.ci '])('accepts %j', (email) => {
    expect(emailProblem(email)).toBeNull();
  });

  it.each(['contact', 'contact@', '@shop.sn', 'contact@shop', 'a b@shop.sn', 'a@shop..sn', 'a@-shop.sn'])('refuses %j', (email) => {
    expect(emailProblem(email)).toMatch(/n'est pas valide/);
  });
});

it('shows the stored fields that have no value as empty texts', () => {
  const stored = { id: 's1', name: 'Sodibat', contact_person: null, phone: null, email: 'a@b.sn', address: null, notes: null } as SupplierRow;
  expect(supplierFields(stored)).toEqual({ name: 'Sodibat', contact_person: '', phone: '', email: 'a@b.sn', address: '', notes: '' });
  expect(supplierFields(null)).toEqual({ name: '', contact_person: '', phone: '', email: '', address: '', notes: '' });
});
