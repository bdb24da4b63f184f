// The quick-action dispatcher the dashboard and the sales list call: opens
// the screen an action belongs to with the action in the navigation state,
// or explains with a notice what is not available yet.

import { useCallback, useEffect, useRef } from 'react';
import { useLocation, useNavigate, type NavigateFunction } from 'react-router-dom';
import { toast } from './notices/notice-store';

export type QuickAction = 'new_sale' | 'new_product' | 'new_supplier' | 'new_invoice' | 'new_client' | 'monthly_report';

/** What a quick action hands to the screen it opens; read once by that screen. */
export interface QuickActionState {
  quickAction: QuickAction;
  triggeredAt: number;
}

const actionScreens: Record<QuickAction, string> = {
  new_sale: '/sales',
  new_product: '/inventory',
  new_supplier: '/suppliers',
  new_invoice: '/billing',
  new_client: '/sales',
  monthly_report: '/reports',
};

export type ActionHandler = (actionId: string) => void;

export function dispatchQuickAction(actionId: string, navigate: NavigateFunction, now: () => number = Date.now): void {
  if (Object.hasOwn(actionScreens, actionId)) {
    const quickAction = actionId as QuickAction;
    const state: QuickActionState = { quickAction, triggeredAt: now() };
    navigate(actionScreens[quickAction], { state });
    return;
  }
  if (actionId === 'view-all-products') {
    navigate('/inventory');
  } else if (actionId.startsWith('view_sale_')) {
    toast({ title: 'Visualisation non disponible', description: 'La consultation détaillée de la vente sera ajoutée prochainement.' });
  } else if (actionId.startsWith('edit_sale_')) {
    toast({ title: 'Edition non disponible', description: 'La modification de la vente sera ajoutée prochainement.' });
  } else if (actionId === 'filter_sales') {
    toast({
      title: 'Filtres bientôt disponibles',
      description: 'Un panneau de filtres sera bientôt ajouté pour faciliter vos recherches.',
    });
  } else {
    console.log('Action non prise en charge:', actionId);
    toast({ title: 'Action non prise en charge', description: `Action: ${actionId}` });
  }
}

export function useQuickActionDispatcher(): ActionHandler {
  const navigate = useNavigate();
  return useCallback((actionId: string) => dispatchQuickAction(actionId, navigate), [navigate]);
}

/**
 * For receiving screens: the quick action of the current navigation, if any.
 * The screen acts on it, then calls `consume` so that going back or reloading
 * does not repeat it.
 */
export function readQuickAction(state: unknown): QuickActionState | null {
  if (typeof state !== 'object' || state === null) return null;
  const { quickAction, triggeredAt } = state as Partial<QuickActionState>;
  if (typeof quickAction !== 'string' || !Object.hasOwn(actionScreens, quickAction)) return null;
  return { quickAction, triggeredAt: typeof triggeredAt === 'number' ? triggeredAt : 0 };
}

/**
 * Runs `onAction` once for the quick action the screen was opened with, then
 * replaces the history entry with the same path without state, so that going
 * back and forward or reloading does not repeat it.
 */
export function useQuickAction(onAction: (action: QuickActionState) => void): void {
  const location = useLocation();
  const navigate = useNavigate();
  const onActionRef = useRef(onAction);
  onActionRef.current = onAction;
  // The development double run of effects must not act twice on one entry.
  const handledEntry = useRef<string | null>(null);

  useEffect(() => {
    const action = readQuickAction(location.state);
    if (!action || handledEntry.current === location.key) return;
    handledEntry.current = location.key;
    navigate(location.pathname + location.search, { replace: true, state: null });
    onActionRef.current(action);
  }, [location.state, location.key, location.pathname, location.search, navigate]);
}
