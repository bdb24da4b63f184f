// The narrow-window test of the layout (inner width below 768 px), run at
// start and at every resize; each run also tells the caller, so the side
// menu opens on a wide window and closes on a narrow one.

import { useEffect, useState } from 'react';

export const narrowWindowWidth = 768;

export function isNarrowWindow(): boolean {
  return window.innerWidth < narrowWindowWidth;
}

export function useNarrowWindow(onCheck: (narrow: boolean) => void): boolean {
  const [narrow, setNarrow] = useState(isNarrowWindow);
  useEffect(() => {
    const check = () => {
      const next = isNarrowWindow();
      setNarrow(next);
      onCheck(next);
    };
    check();
    window.addEventListener('resize', check);
    return () => window.removeEventListener('resize', check);
  }, [onCheck]);
  return narrow;
}
