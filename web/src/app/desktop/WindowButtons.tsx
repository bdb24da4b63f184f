// The header's window buttons, drawn only under a desktop host object.

import { Minus, Square, X } from 'lucide-react';
import { Button } from '../../ui/button';
import { desktopHost } from './desktop-host';

export function WindowButtons() {
  const host = desktopHost();
  if (!host?.window) return null;
  const controls = host.window;
  return (
    <div className="flex items-center gap-1">
      <Button variant="ghost" size="icon" title="Réduire" onClick={() => void controls.minimize()}>
        <Minus className="h-4 w-4" />
      </Button>
      <Button variant="ghost" size="icon" title="Agrandir/Restaurer" onClick={() => void controls.maximize()}>
        <Square className="h-4 w-4" />
      </Button>
      <Button variant="ghost" size="icon" title="Fermer" onClick={() => void controls.close()}>
        <X className="h-4 w-4" />
      </Button>
    </div>
  );
}
