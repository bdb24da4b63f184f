// The server also serves the built interface: files by path, index.html for
// the interface's own routes, nothing outside the folder, and the settings
// file that points the page at this server.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import http from 'node:http'
import { mkdtempSync, mkdirSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { startServer } from './server.mjs'

let server
const webDir = mkdtempSync(join(tmpdir(), 'korval-web-'))

before(async () => {
  mkdirSync(join(webDir, 'assets'))
  writeFileSync(join(webDir, 'index.html'), '<!doctype html><title>Korval</title>')
  writeFileSync(join(webDir, 'assets', 'index-abc123.js'), 'console.log(1)')
  writeFileSync(join(tmpdir(), 'korval-outside.txt'), 'secret')
  server = await startServer({ adminEmail: 'chef@korval.test', extraArgs: ['--web-dir', webDir] })
})
after(() => server.stop())

const rawGet = (path) => new Promise((resolve) => {
  http.get({ host: '127.0.0.1', port: new URL(server.url).port, path }, (response) => {
    let body = ''
    response.on('data', (c) => (body += c))
    response.on('end', () => resolve({ status: response.statusCode, body, type: response.headers['content-type'] }))
  })
})

test('files, routes and the settings file', async () => {
  const cases = [
    ['/', 200, 'text/html', '<title>Korval</title>'],
    ['/sales', 200, 'text/html', '<title>Korval</title>'],
    ['/super-admin/users', 200, 'text/html', '<title>Korval</title>'],
    ['/assets/index-abc123.js', 200, 'text/javascript', 'console.log(1)'],
    ['/../korval-outside.txt', 200, 'text/html', '<title>Korval</title>'],
    ['/%2e%2e/korval-outside.txt', 200, 'text/html', '<title>Korval</title>'],
  ]
  for (const [path, status, type, body] of cases) {
    const answer = await rawGet(path)
    assert.equal(answer.status, status, path)
    assert.ok(answer.type.startsWith(type), `${path}: ${answer.type}`)
    assert.ok(answer.body.includes(body), path)
  }
  const config = await (await fetch(`${server.url}/korval-config.json`)).json()
  assert.deepEqual(config, { url: server.url, anonKey: server.anonKey, adminEmail: 'chef@korval.test' })
})
