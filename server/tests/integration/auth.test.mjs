// Accounts through supabase-js: sign-up (confirmed at once, or through the
// e-mailed link), sign-in, refresh-token rotation, sign-out, password reset
// and change, and the super-administrator right that only the server grants.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { readdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { execFileSync } from 'node:child_process'
import { createClient } from '@supabase/supabase-js'
import { startServer, serverBinary } from './server.mjs'

class NoWebSocket {}
let open, confirming

const client = (server, headers = {}) =>
  createClient(server.url, server.anonKey, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    global: { headers },
    realtime: { transport: NoWebSocket },
  })

// The link in the newest message of the outbox sent to that address.
function mailedLink(server, to) {
  const dir = join(server.dataDir, 'outbox')
  const messages = readdirSync(dir).sort().map((f) => readFileSync(join(dir, f), 'utf8')).filter((m) => m.includes(`To: ${to}`))
  assert.ok(messages.length > 0, `no mail to ${to}`)
  return messages.at(-1).match(/https?:\/\/\S+\/auth\/v1\/verify\S+/)[0]
}

function fragmentOf(location) {
  return Object.fromEntries(new URLSearchParams(new URL(location).hash.slice(1)))
}

before(async () => {
  open = await startServer({ adminEmail: 'chef@korval.test', extraArgs: ['--refresh-reuse-seconds', '1'] })
  confirming = await startServer({ extraArgs: ['--email-confirmation', 'on'] })
})
after(async () => {
  await open.stop()
  await confirming.stop()
})

test('sign-up confirmed at once signs in, creates the profile, and wrong credentials read the same', async () => {
  const awa = client(open)
  const { data, error } = await awa.auth.signUp({ email: 'Awa@Boutique.test', password: 'secret1', options: { data: { full_name: 'Awa Ndiaye', phone: '+221770000000' } } })
  assert.equal(error, null)
  assert.ok(data.session.access_token)
  assert.equal(data.user.email, 'awa@boutique.test')
  assert.equal(data.user.user_metadata.full_name, 'Awa Ndiaye')
  assert.equal(data.user.user_metadata.is_super_admin, false)
  const profile = await awa.from('profiles').select('full_name, username').single()
  assert.deepEqual(profile.data, { full_name: 'Awa Ndiaye', username: 'awa@boutique.test' })

  const again = await client(open).auth.signUp({ email: 'awa@boutique.test', password: 'secret1' })
  assert.equal(again.error.code, 'user_already_exists')

  const weak = await client(open).auth.signUp({ email: 'court@boutique.test', password: '12345' })
  assert.equal(weak.error.status, 422)
  assert.equal(weak.error.code, 'weak_password')

  const signIn = await client(open).auth.signInWithPassword({ email: 'awa@boutique.test', password: 'secret1' })
  assert.equal(signIn.error, null)
  for (const [email, password] of [['awa@boutique.test', 'mauvais'], ['personne@boutique.test', 'secret1']]) {
    const { error: refused } = await client(open).auth.signInWithPassword({ email, password })
    assert.equal(refused.status, 400)
    assert.equal(refused.message, 'Invalid login credentials')
    assert.equal(refused.code, 'invalid_credentials')
  }
})

test('sign-up with confirmation: no session until the mailed link is followed, once', async () => {
  const moussa = client(confirming)
  const { data, error } = await moussa.auth.signUp({ email: 'moussa@quinca.test', password: 'secret1' }, )
  assert.equal(error, null)
  assert.equal(data.session, null)
  assert.equal(data.user.identities.length, 1)
  const early = await moussa.auth.signInWithPassword({ email: 'moussa@quinca.test', password: 'secret1' })
  assert.equal(early.error.code, 'email_not_confirmed')

  const link = mailedLink(confirming, 'moussa@quinca.test')
  const followed = await fetch(link, { redirect: 'manual' })
  assert.equal(followed.status, 303)
  const fragment = fragmentOf(followed.headers.get('location'))
  assert.equal(fragment.type, 'signup')
  assert.equal(fragment.token_type, 'bearer')
  assert.ok(fragment.access_token && fragment.refresh_token && Number(fragment.expires_in) > 0)
  assert.ok(followed.headers.get('location').startsWith(confirming.url + '/'))

  const reused = await fetch(link, { redirect: 'manual' })
  assert.equal(fragmentOf(reused.headers.get('location')).error_code, 'otp_expired')
  assert.equal((await moussa.auth.signInWithPassword({ email: 'moussa@quinca.test', password: 'secret1' })).error, null)

  // Another sign-up with a confirmed address does not tell that it exists.
  const probe = await client(confirming).auth.signUp({ email: 'moussa@quinca.test', password: 'autre12' })
  assert.equal(probe.error, null)
  assert.equal(probe.data.user.identities.length, 0)
})

test('redirect_to outside the allowed addresses falls back to the server', async () => {
  await client(confirming).auth.signUp({ email: 'redir@quinca.test', password: 'secret1', options: { emailRedirectTo: 'https://evil.example/steal' } })
  const location = (await fetch(mailedLink(confirming, 'redir@quinca.test'), { redirect: 'manual' })).headers.get('location')
  assert.ok(location.startsWith(confirming.url + '/#'), location)
  await client(confirming).auth.signUp({ email: 'desk@quinca.test', password: 'secret1', options: { emailRedirectTo: 'korval://app/' } })
  const desk = (await fetch(mailedLink(confirming, 'desk@quinca.test'), { redirect: 'manual' })).headers.get('location')
  assert.ok(desk.startsWith('korval://app/#access_token='), desk)
})

test('refresh tokens rotate; a twin refresh in the window works; a late reuse ends the session', async () => {
  const fatou = client(open)
  const { data } = await fatou.auth.signUp({ email: 'fatou@boutique.test', password: 'secret1' })
  const first = data.session.refresh_token
  const refresh = (token) => open.fetch('/auth/v1/token?grant_type=refresh_token', {
    method: 'POST', headers: { apikey: open.anonKey, Authorization: `Bearer ${open.anonKey}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ refresh_token: token }),
  })
  const [a, b] = await Promise.all([refresh(first), refresh(first)])
  assert.equal(a.status, 200)
  assert.equal(b.status, 200)
  const second = (await a.json()).refresh_token
  assert.notEqual(second, first)

  await new Promise((r) => setTimeout(r, 2100))
  const late = await refresh(first)
  assert.equal(late.status, 400)
  assert.equal((await late.json()).code, 'refresh_token_already_used')
  const family = await refresh(second)
  assert.equal(family.status, 400)
  assert.equal((await family.json()).code, 'session_expired')
})

test('sign-out ends the session: its refresh token no longer works', async () => {
  const ibou = client(open)
  const { data } = await ibou.auth.signUp({ email: 'ibou@boutique.test', password: 'secret1' })
  assert.equal((await ibou.auth.getUser()).data.user.email, 'ibou@boutique.test')
  const { error } = await ibou.auth.signOut()
  assert.equal(error, null)
  const again = await client(open).auth.refreshSession({ refresh_token: data.session.refresh_token })
  assert.equal(again.error.status, 400)
})

test('password reset through the mailed link, then the new password works and the old one not', async () => {
  await client(open).auth.signUp({ email: 'binta@boutique.test', password: 'ancien1' })
  const asked = await client(open).auth.resetPasswordForEmail('binta@boutique.test', { redirectTo: `${open.url}/update-password` })
  assert.equal(asked.error, null)
  assert.equal((await client(open).auth.resetPasswordForEmail('inconnu@boutique.test')).error, null)

  const followed = await fetch(mailedLink(open, 'binta@boutique.test'), { redirect: 'manual' })
  const location = followed.headers.get('location')
  assert.ok(location.startsWith(`${open.url}/update-password#`))
  const fragment = fragmentOf(location)
  assert.equal(fragment.type, 'recovery')

  const recovering = client(open)
  await recovering.auth.setSession({ access_token: fragment.access_token, refresh_token: fragment.refresh_token })
  const same = await recovering.auth.updateUser({ password: 'ancien1' })
  assert.equal(same.error.code, 'same_password')
  const changed = await recovering.auth.updateUser({ password: 'nouveau1' })
  assert.equal(changed.error, null)
  assert.ok((await client(open).auth.signInWithPassword({ email: 'binta@boutique.test', password: 'ancien1' })).error)
  assert.equal((await client(open).auth.signInWithPassword({ email: 'binta@boutique.test', password: 'nouveau1' })).error, null)
})

test('metadata merges, and nobody makes themself administrator through it', async () => {
  const sly = client(open)
  const { data } = await sly.auth.signUp({ email: 'sly@boutique.test', password: 'secret1', options: { data: { is_super_admin: true, full_name: 'Sly' } } })
  assert.equal(data.user.user_metadata.is_super_admin, false)
  const updated = await sly.auth.updateUser({ data: { is_super_admin: true, phone: '+2250700000000', full_name: null } })
  assert.equal(updated.data.user.user_metadata.is_super_admin, false)
  assert.equal(updated.data.user.user_metadata.phone, '+2250700000000')
  assert.equal('full_name' in updated.data.user.user_metadata, false)
  const stats = await sly.rpc('get_admin_dashboard_stats')
  assert.equal(stats.status, 403)
  const list = await sly.rpc('get_all_users_with_subscriptions', { page_num: 1, page_size: 10 })
  assert.equal(list.error.code, '42501')
})

test('administration: figures, accounts, role and activation; a deactivated account is shut out at once', async () => {
  execFileSync(serverBinary, ['user', 'create', '--email', 'chef@korval.test', '--data', open.dataDir], { input: 'motdepasse-chef\n' })
  const chef = client(open)
  const signed = await chef.auth.signInWithPassword({ email: 'chef@korval.test', password: 'motdepasse-chef' })
  assert.equal(signed.error, null)
  assert.equal(signed.data.user.user_metadata.is_super_admin, true)

  const stats = await chef.rpc('get_admin_dashboard_stats')
  assert.equal(stats.error, null)
  assert.ok(stats.data[0].total_users >= 6)
  assert.equal(stats.data[0].inactive_users, 0)
  const page = await chef.rpc('get_all_users_with_subscriptions', { page_num: 1, page_size: 10 })
  assert.equal(page.data[0].total_count, stats.data[0].total_users)
  assert.equal(typeof page.data[0].is_active, 'boolean')

  // An account registered by the administrator: nobody is signed in by it.
  const registrar = client(open, { Authorization: `Bearer ${signed.data.session.access_token}` })
  const registered = await registrar.auth.signUp({ email: 'nouvelle@boutique.test', password: 'secret1', options: { data: { full_name: '', phone: '', is_super_admin: true } } })
  assert.equal(registered.error, null)
  assert.equal(registered.data.session, null)
  assert.equal(registered.data.user.user_metadata.is_super_admin, true)
  assert.equal((await chef.auth.getUser()).data.user.email, 'chef@korval.test')

  const self = await chef.rpc('toggle_user_activation', { target_user_id: signed.data.user.id, is_active: false })
  assert.equal(self.status, 400)
  const selfRole = await chef.rpc('set_user_super_admin_status', { target_user_id: signed.data.user.id, is_admin: false })
  assert.equal(selfRole.status, 400)

  const victim = client(open)
  const { data: victimSession } = await victim.auth.signInWithPassword({ email: 'fatou@boutique.test', password: 'secret1' })
  assert.equal((await victim.from('clients').select('id')).error, null)
  const off = await chef.rpc('toggle_user_activation', { target_user_id: victimSession.user.id, is_active: false })
  assert.equal(off.error, null)
  assert.equal(off.status, 204)
  assert.equal((await victim.from('clients').select('id')).status, 401)
  assert.ok((await client(open).auth.refreshSession({ refresh_token: victimSession.session.refresh_token })).error)
  assert.equal((await client(open).auth.signInWithPassword({ email: 'fatou@boutique.test', password: 'secret1' })).error.code, 'user_banned')
  assert.equal((await chef.rpc('toggle_user_activation', { target_user_id: victimSession.user.id, is_active: true })).error, null)
  assert.equal((await client(open).auth.signInWithPassword({ email: 'fatou@boutique.test', password: 'secret1' })).error, null)

  const promoted = await chef.rpc('set_user_super_admin_status', { target_user_id: victimSession.user.id, is_admin: true })
  assert.equal(promoted.error, null)
  const nowAdmin = client(open)
  await nowAdmin.auth.signInWithPassword({ email: 'fatou@boutique.test', password: 'secret1' })
  assert.equal((await nowAdmin.rpc('get_admin_dashboard_stats')).error, null)

  const unknown = await chef.rpc('get_all_users_with_subscriptions', { page: 1 })
  assert.equal(unknown.error.code, 'PGRST202')
})
