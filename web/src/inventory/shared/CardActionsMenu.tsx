// The menu on a product or supplier card: "Modifier" and "Supprimer".

import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import { MoreVertical, Pencil, Trash2 } from 'lucide-react';
import { Button } from '../../ui/button';

const itemClasses =
  'flex cursor-pointer select-none items-center gap-2 rounded px-2 py-1.5 text-sm outline-none data-[highlighted]:bg-slate-100';

interface CardActionsMenuProps {
  /** Names the card for assistive technology: "Actions pour <name>". */
  itemName: string;
  onEdit(): void;
  onDelete(): void;
}

export function CardActionsMenu({ itemName, onEdit, onDelete }: CardActionsMenuProps) {
  return (
    <DropdownMenu.Root modal={false}>
      <DropdownMenu.Trigger asChild>
        <Button variant="ghost" size="icon" aria-label={`Actions pour ${itemName}`} className="h-8 w-8 shrink-0">
          <MoreVertical className="h-4 w-4" />
        </Button>
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content align="end" sideOffset={4} className="z-40 min-w-36 rounded-md border border-slate-200 bg-white p-1 shadow-lg">
          <DropdownMenu.Item className={itemClasses} onSelect={onEdit}>
            <Pencil className="h-4 w-4" />
            Modifier
          </DropdownMenu.Item>
          <DropdownMenu.Item className={`${itemClasses} text-red-600`} onSelect={onDelete}>
            <Trash2 className="h-4 w-4" />
            Supprimer
          </DropdownMenu.Item>
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
