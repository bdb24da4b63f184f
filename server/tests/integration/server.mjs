// Starts a real korval-server on 127.0.0.1 with a fresh data folder, and
// gives supabase-js clients for it: anonymous, or signed in with a token
// minted from the folder's secret.
import { spawn, execFileSync } from 'node:child_process'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, dirname, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { createClient } from '@supabase/supabase-js'

const here = dirname(fileURLToPath(import.meta.url))
export const serverBinary =
  process.env.KORVAL_SERVER_BIN ?? resolve(here, '../../../build/server/korval-server')

// supabase-js looks for a WebSocket class when a client is made; realtime is
// never opened by these tests.
class NoWebSocket {}

export async function startServer({ adminEmail = 'admin@korval.test', extraArgs = [] } = {}) {
  const dataDir = mkdtempSync(join(tmpdir(), 'korval-it-'))
  const child = spawn(
    serverBinary,
    ['--port', '0', '--data', dataDir, '--log-level', 'warn', '--admin-email', adminEmail, ...extraArgs],
    { stdio: ['ignore', 'pipe', 'inherit'] },
  )
  let timer
  const url = await new Promise((resolveUrl, reject) => {
    let seen = ''
    child.stdout.on('data', (chunk) => {
      seen += chunk
      const match = seen.match(/listening on (http:\/\/[^\s]+)/)
      if (match) resolveUrl(match[1])
    })
    child.on('exit', (code) => reject(new Error(`korval-server exited with ${code}`)))
    timer = setTimeout(() => reject(new Error('korval-server did not start')), 10000)
  }).finally(() => clearTimeout(timer))
  const run = (...args) => execFileSync(serverBinary, [...args, '--data', dataDir]).toString().trim()
  const anonKey = run('anon-key')

  const options = (headers = {}) => ({
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    global: { headers },
    realtime: { transport: NoWebSocket },
  })

  return {
    url,
    anonKey,
    dataDir,
    dbPath: join(dataDir, 'korval.db'),
    // A token for the account with this e-mail (created if needed).
    mint(email, ttlSeconds = 3600) {
      return run('mint-token', '--email', email, '--expires-in', String(ttlSeconds))
    },
    anonClient() {
      return createClient(url, anonKey, options())
    },
    // A client signed in as that account; its id is in `userId`.
    userClient(email) {
      const token = this.mint(email)
      const client = createClient(url, anonKey, options({ Authorization: `Bearer ${token}` }))
      client.userId = JSON.parse(Buffer.from(token.split('.')[1], 'base64url')).sub
      client.token = token
      return client
    },
    // Plain HTTP, for what supabase-js cannot express (bad tokens, raw bodies).
    fetch(path, init = {}) {
      return fetch(url + path, init)
    },
    async stop() {
      if (child.exitCode === null) {
        const exited = new Promise((r) => child.on('exit', r))
        child.kill('SIGTERM')
        await exited
      }
      rmSync(dataDir, { recursive: true, force: true })
    },
    child,
  }
}

// Runs SQL on the server's database file, for fixtures no API call may write.
export function sqlite(dbPath, sql) {
  return execFileSync('sqlite3', [dbPath, sql]).toString().trim()
}
