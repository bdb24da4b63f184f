// Company logos: a user uploads under their own id, anyone downloads by the
// public address without a key; only small PNG, JPEG and SVG images pass,
// and an SVG is served so that it cannot run script.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import http from 'node:http'
import { startServer } from './server.mjs'

let server, awa, binta
// A 1×1 PNG.
const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64')
const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"><script>alert(1)</script></svg>'

before(async () => {
  server = await startServer()
  awa = server.userClient('awa@logo.test')
  binta = server.userClient('binta@logo.test')
})
after(() => server.stop())

test('upload a logo as a browser File, then fetch it publicly with caching headers', async () => {
  const path = `${awa.userId}/${Date.now()}_mon logo é.png`
  const file = new File([png], 'mon logo é.png', { type: 'image/png' })
  const { data, error } = await awa.storage.from('company-logos').upload(path, file, { cacheControl: '3600', upsert: true })
  assert.equal(error, null)
  assert.equal(data.path, path)

  const url = awa.storage.from('company-logos').getPublicUrl(path).data.publicUrl
  const response = await fetch(url)
  assert.equal(response.status, 200)
  assert.equal(response.headers.get('content-type'), 'image/png')
  assert.equal(response.headers.get('cache-control'), 'max-age=3600')
  assert.equal(response.headers.get('x-content-type-options'), 'nosniff')
  assert.deepEqual(Buffer.from(await response.arrayBuffer()), png)
  const etag = response.headers.get('etag')
  const again = await fetch(url, { headers: { 'If-None-Match': etag } })
  assert.equal(again.status, 304)

  const duplicate = await awa.storage.from('company-logos').upload(path, file, { upsert: false })
  assert.equal(duplicate.error.statusCode, '409')
})

test('an SVG logo is served sandboxed', async () => {
  const path = `${awa.userId}/logo.svg`
  const { error } = await awa.storage.from('company-logos').upload(path, new Blob([svg], { type: 'image/svg+xml' }), { upsert: true })
  assert.equal(error, null)
  const response = await fetch(awa.storage.from('company-logos').getPublicUrl(path).data.publicUrl)
  assert.equal(response.headers.get('content-type'), 'image/svg+xml')
  assert.match(response.headers.get('content-security-policy'), /^sandbox/)
})

test('too large, not an image, someone else\'s folder, or anonymous: refused', async () => {
  const logos = (client) => client.storage.from('company-logos')
  const big = Buffer.concat([png, Buffer.alloc(3 * 1024 * 1024)])
  const cases = [
    [awa, `${awa.userId}/gros.png`, new Blob([big], { type: 'image/png' }), '413'],
    [awa, `${awa.userId}/notes.txt`, new Blob(['bonjour'], { type: 'text/plain' }), '415'],
    [awa, `${awa.userId}/faux.png`, new Blob(['pas une image'], { type: 'image/png' }), '415'],
    [binta, `${awa.userId}/pirate.png`, new Blob([png], { type: 'image/png' }), '403'],
    [server.anonClient(), `${awa.userId}/anonyme.png`, new Blob([png], { type: 'image/png' }), '403'],
    // The URL layer resolves the dot segment, which lands in Binta's folder.
    [awa, `${awa.userId}/../${binta.userId}/x.png`, new Blob([png], { type: 'image/png' }), '403'],
  ]
  for (const [client, path, body, statusCode] of cases) {
    const { error } = await logos(client).upload(path, body, { upsert: true })
    assert.ok(error, path)
    assert.equal(String(error.statusCode), statusCode, path)
  }
  // Sent as-is (no URL normalisation), a dot segment is refused outright.
  const raw = await new Promise((resolve) => {
    const request = http.request(`${server.url}/storage/v1/object/company-logos/${awa.userId}/../${binta.userId}/x.png`, {
      method: 'POST', headers: { Authorization: `Bearer ${awa.token}`, 'Content-Type': 'image/png' },
    }, (response) => { response.resume(); resolve(response.statusCode) })
    request.end(png)
  })
  assert.equal(raw, 400)
  const missing = await fetch(`${server.url}/storage/v1/object/public/company-logos/${awa.userId}/absent.png`)
  assert.equal(missing.status, 400)
})
