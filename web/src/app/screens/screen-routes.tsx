// The screens drawn inside the layout, by path. A screen built later replaces
// its placeholder here; each receives the quick-action dispatcher.

import type { ReactElement } from 'react';
import type { ActionHandler } from '../quick-actions';
import { InventoryScreen } from '../../inventory/products/InventoryScreen';
import { SuppliersScreen } from '../../inventory/suppliers/SuppliersScreen';
import { ScreenPlaceholder } from './ScreenPlaceholder';

export interface ScreenProps {
  handleActionClick: ActionHandler;
}

export interface ScreenRoute {
  path: string;
  requiresAdmin: boolean;
  render(props: ScreenProps): ReactElement;
}

const placeholder = (title: string) => () => <ScreenPlaceholder title={title} />;

export const screenRoutes: readonly ScreenRoute[] = [
  { path: '/', requiresAdmin: false, render: placeholder('Tableau de bord') },
  { path: '/quick-sale', requiresAdmin: false, render: placeholder('Vente Rapide') },
  { path: '/sales', requiresAdmin: false, render: placeholder('Gestion des ventes') },
  { path: '/credit-sales', requiresAdmin: false, render: placeholder('Ventes à crédit') },
  { path: '/inventory', requiresAdmin: false, render: () => <InventoryScreen /> },
  { path: '/purchase-orders', requiresAdmin: false, render: placeholder('Commandes Fournisseurs') },
  { path: '/expenses', requiresAdmin: false, render: placeholder('Gestion des charges') },
  { path: '/billing', requiresAdmin: false, render: placeholder('Facturation avancée') },
  { path: '/suppliers', requiresAdmin: false, render: () => <SuppliersScreen /> },
  { path: '/reports', requiresAdmin: false, render: placeholder('Comptabilité') },
  { path: '/super-admin', requiresAdmin: true, render: placeholder('Dashboard Admin') },
  { path: '/super-admin/users', requiresAdmin: true, render: placeholder('Gestion Utilisateurs') },
  { path: '/super-admin/register-user', requiresAdmin: true, render: placeholder('Inscrire Utilisateur') },
  { path: '/super-admin/distributors', requiresAdmin: true, render: placeholder('Gestion Distributeurs') },
];
