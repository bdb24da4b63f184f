// Backend settings: the build's values, overridden by the origin's
// korval-config.json when it serves a usable one, and kept otherwise.

import { describe, expect, it, vi } from 'vitest';
import { loadBackendSettings, missingSettings, type BackendSettings } from './backend-settings';

const build: BackendSettings = { url: 'http://build:8080', anonKey: 'build-key', adminEmail: 'admin@build.test' };

const respond = (status: number, body: string): typeof fetch => async () => new Response(body, { status });

describe('loadBackendSettings', () => {
  it.each<[string, typeof fetch, BackendSettings]>([
    [
      'the file overrides every field it gives',
      respond(200, '{"url":"http://shop:9000","anonKey":"k2","adminEmail":" Boss@Shop.test "}'),
      { url: 'http://shop:9000', anonKey: 'k2', adminEmail: 'boss@shop.test' },
    ],
    ['a partial file keeps the other fields', respond(200, '{"url":"http://shop:9000"}'), { ...build, url: 'http://shop:9000' }],
    ['empty or non-text fields are ignored', respond(200, '{"url":"","anonKey":42}'), build],
    ['a missing file keeps the build', respond(404, 'not found'), build],
    ['an index page served in its place keeps the build', respond(200, '<!doctype html><html></html>'), build],
    ['a JSON list keeps the build', respond(200, '[1]'), build],
    ['a failed fetch keeps the build', () => Promise.reject(new TypeError('fetch failed')), build],
  ])('%s', async (_name, fetchImpl, expected) => {
    expect(await loadBackendSettings(fetchImpl, build)).toEqual(expected);
  });

  it('asks the page’s own origin, uncached', async () => {
    const fetchImpl = vi.fn(respond(404, ''));
    await loadBackendSettings(fetchImpl, build);
    expect(fetchImpl).toHaveBeenCalledWith('/korval-config.json', expect.objectContaining({ cache: 'no-store' }));
  });

  it('gives up on a server that does not answer in time', async () => {
    const hanging: typeof fetch = (_input, init) =>
      new Promise((_resolve, reject) => init?.signal?.addEventListener('abort', () => reject(init.signal?.reason)));
    expect(await loadBackendSettings(hanging, build, 20)).toEqual(build);
  });
});

it('names the settings a client cannot do without', () => {
  expect(missingSettings({ url: '', anonKey: '', adminEmail: '' })).toEqual(['url', 'anonKey']);
  expect(missingSettings(build)).toEqual([]);
});
