// The header's synchronisation button: announces the refresh, waits two
// seconds, says it is done, and reloads the page so every screen reads its
// data afresh. It cannot be pressed again meanwhile.

import { RefreshCw } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { Button } from '../../ui/button';
import { cn } from '../../ui/cn';
import { toast } from '../notices/notice-store';

export const syncPauseMs = 2000;

export function SyncButton({ reload = () => window.location.reload() }: { reload?: () => void }) {
  const [syncing, setSyncing] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);

  useEffect(() => () => clearTimeout(timer.current), []);

  const synchronise = () => {
    if (syncing) return;
    setSyncing(true);
    toast({ title: '🔄 Synchronisation en cours...', description: 'Mise à jour de vos données.' });
    timer.current = setTimeout(() => {
      setSyncing(false);
      toast({ title: '✅ Synchronisation terminée !', description: 'Vos données sont à jour.' });
      reload();
    }, syncPauseMs);
  };

  return (
    <Button variant="ghost" size="icon" title="Synchroniser" aria-label="Synchroniser" disabled={syncing} onClick={synchronise}>
      <RefreshCw className={cn('h-5 w-5', syncing && 'animate-spin')} />
    </Button>
  );
}
