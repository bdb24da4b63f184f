// The interface's client of a desktop host's invoke bridge, loaded on demand
// in desktop mode only. Nothing calls the bridge yet; loading it checks that
// the host's global is usable.

export function connectInvokeBridge(): void {
  const bridge = (window as unknown as { __KORVAL__?: unknown }).__KORVAL__;
  if (typeof bridge !== 'object' || bridge === null) throw new Error('The desktop invoke bridge is not an object');
}
