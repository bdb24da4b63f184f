// Subscribes a component to the notice list and removes each notice once its
// duration has passed. Timers restart at every change of the list, so a
// notice stays its full duration after the last change.

import { useEffect, useState } from 'react';
import { currentNotices, defaultNoticeDurationMs, subscribeToNotices, type Notice } from './notice-store';

export function useNotices(): readonly Notice[] {
  const [notices, setNotices] = useState(currentNotices);

  useEffect(() => {
    let timers: ReturnType<typeof setTimeout>[] = [];
    const restartTimers = (list: readonly Notice[]) => {
      timers.forEach(clearTimeout);
      timers = list
        .filter((notice) => notice.duration !== Number.POSITIVE_INFINITY)
        .map((notice) => setTimeout(notice.dismiss, notice.duration ?? defaultNoticeDurationMs));
    };
    const onChange = (list: readonly Notice[]) => {
      setNotices(list);
      restartTimers(list);
    };
    const unsubscribe = subscribeToNotices(onChange);
    onChange(currentNotices());
    return () => {
      unsubscribe();
      timers.forEach(clearTimeout);
    };
  }, []);

  return notices;
}
