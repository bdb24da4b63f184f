// The notifications bell: each opening reads the 10 newest notifications;
// the red badge counts the unread ones of the last read. Marking one read
// shows it read at once and puts it back if the write fails.

import * as Popover from '@radix-ui/react-popover';
import { Bell, Check } from 'lucide-react';
import { useState } from 'react';
import { backendClient } from '../data/backend-client';
import type { Row } from '../data/query-records';
import { toast } from '../app/notices/notice-store';
import { Button } from '../ui/button';
import { cn } from '../ui/cn';
import { timeAgo } from '../ui/dates';
import { Spinner } from '../ui/spinner';

interface NotificationRow extends Row {
  id: string;
  title: string;
  message: string | null;
  is_read: boolean;
  created_at: string;
}

export const notificationsShown = 10;

export function NotificationsBell() {
  const [notifications, setNotifications] = useState<NotificationRow[] | null>(null);
  const [loading, setLoading] = useState(false);
  const unread = notifications?.filter((notification) => !notification.is_read).length ?? 0;

  const load = async () => {
    setLoading(true);
    const { data, error } = await backendClient()
      .from('notifications')
      .select('*')
      .order('created_at', { ascending: false })
      .limit(notificationsShown);
    setLoading(false);
    if (error) {
      toast({ title: 'Erreur de chargement', description: 'Impossible de charger les notifications.', variant: 'destructive' });
      return;
    }
    setNotifications((data ?? []) as NotificationRow[]);
  };

  const markRead = async (id: string) => {
    const before = notifications;
    setNotifications((list) => list?.map((item) => (item.id === id ? { ...item, is_read: true } : item)) ?? list);
    const { error } = await backendClient().from('notifications').update({ is_read: true }).eq('id', id);
    if (error) {
      setNotifications(before);
      toast({ title: 'Erreur', description: 'Impossible de marquer la notification comme lue.', variant: 'destructive' });
    }
  };

  return (
    <Popover.Root onOpenChange={(open) => open && void load()}>
      <Popover.Trigger asChild>
        <Button variant="ghost" size="icon" aria-label="Notifications" className="relative">
          <Bell className="h-5 w-5" />
          {unread > 0 && (
            <span
              data-testid="notifications-badge"
              className="absolute -right-0.5 -top-0.5 flex h-5 min-w-5 items-center justify-center rounded-full bg-red-600 px-1 text-xs font-semibold text-white"
            >
              {unread}
            </span>
          )}
        </Button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content align="end" sideOffset={6} className="z-50 w-80 rounded-md border border-slate-200 bg-white shadow-lg">
          <h3 className="border-b border-slate-200 px-4 py-3 font-semibold text-slate-900">Notifications</h3>
          <div className="max-h-96 overflow-y-auto">
            {loading ? (
              <div className="flex justify-center py-6">
                <Spinner />
              </div>
            ) : !notifications || notifications.length === 0 ? (
              <p className="px-4 py-6 text-center text-sm text-slate-500">Aucune notification</p>
            ) : (
              notifications.map((notification) => (
                <div
                  key={notification.id}
                  data-testid="notification"
                  data-read={notification.is_read}
                  className={cn('flex gap-3 border-b border-slate-100 px-4 py-3', !notification.is_read && 'bg-blue-50')}
                >
                  <span className={cn('mt-1.5 h-2 w-2 shrink-0 rounded-full', notification.is_read ? 'bg-transparent' : 'bg-blue-600')} />
                  <div className="min-w-0 flex-1">
                    <p className="text-sm font-semibold text-slate-900">{notification.title}</p>
                    {notification.message && <p className="text-sm text-slate-600">{notification.message}</p>}
                    <p className="mt-1 text-xs text-slate-400">{timeAgo(notification.created_at)}</p>
                  </div>
                  {!notification.is_read && (
                    <Button
                      variant="ghost"
                      size="icon"
                      title="Marquer comme lue"
                      aria-label="Marquer comme lue"
                      onClick={() => void markRead(notification.id)}
                    >
                      <Check className="h-4 w-4" />
                    </Button>
                  )}
                </div>
              ))
            )}
          </div>
          <div className="border-t border-slate-200 px-4 py-2 text-center">
            <a href="#" onClick={(event) => event.preventDefault()} className="text-sm text-blue-600 hover:underline">
              Voir toutes les notifications
            </a>
          </div>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
