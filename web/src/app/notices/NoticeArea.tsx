// Draws the notice list: bottom right on wide windows (at most 420 px wide),
// along the top on narrow ones. Failures are red. A notice closes with its
// cross or by swiping it to the right.

import * as ToastPrimitive from '@radix-ui/react-toast';
import { X } from 'lucide-react';
import { cn } from '../../ui/cn';
import { useNotices } from './use-notices';

export function NoticeArea() {
  const notices = useNotices();
  return (
    // Durations are handled by the notice service; Radix only draws and swipes.
    <ToastPrimitive.Provider swipeDirection="right" duration={Number.POSITIVE_INFINITY} label="Notification">
      {notices.map((notice) => (
        <ToastPrimitive.Root
          key={notice.id}
          data-slot="notice"
          data-variant={notice.variant ?? 'default'}
          open
          onOpenChange={(open) => !open && notice.dismiss()}
          className={cn(
            'group pointer-events-auto relative flex w-full items-center justify-between gap-3 overflow-hidden rounded-md border p-4 pr-8 shadow-lg',
            'data-[swipe=move]:translate-x-[var(--radix-toast-swipe-move-x)] data-[swipe=end]:translate-x-full',
            notice.variant === 'destructive' ? 'border-red-600 bg-red-600 text-white' : 'border-slate-200 bg-white text-slate-900',
          )}
        >
          <div className="grid gap-1">
            {notice.title && <ToastPrimitive.Title className="text-sm font-semibold">{notice.title}</ToastPrimitive.Title>}
            {notice.description && (
              <ToastPrimitive.Description className="text-sm opacity-90">{notice.description}</ToastPrimitive.Description>
            )}
          </div>
          {notice.action}
          <ToastPrimitive.Close
            aria-label="Fermer"
            className="absolute right-2 top-2 rounded p-1 opacity-0 transition-opacity focus:opacity-100 group-hover:opacity-100"
          >
            <X className="h-4 w-4" />
          </ToastPrimitive.Close>
        </ToastPrimitive.Root>
      ))}
      <ToastPrimitive.Viewport className="fixed top-0 z-[100] flex max-h-screen w-full flex-col-reverse p-4 sm:bottom-0 sm:right-0 sm:top-auto sm:flex-col md:max-w-[420px]" />
    </ToastPrimitive.Provider>
  );
}
