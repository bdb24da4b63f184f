// Bad input gets a PostgreSQL/PostgREST-shaped 4xx, never a 5xx or a hang;
// types are checked and converted; CORS headers are on every answer.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { startServer } from './server.mjs'
import { createHmac } from 'node:crypto'

let server, db

const b64 = (value) => Buffer.from(JSON.stringify(value)).toString('base64url')
function forge(claims, secret, header = { alg: 'HS256', typ: 'JWT' }) {
  const input = `${b64(header)}.${b64(claims)}`
  return `${input}.${createHmac('sha256', secret).update(input).digest('base64url')}`
}

before(async () => {
  server = await startServer()
  db = server.userClient('khadija@epicerie.test')
})
after(() => server.stop())

test('number, date, boolean and JSON columns are checked and converted', async () => {
  const cases = [
    [{ name: 'a', sale_price: '' }, 'invalid input syntax for type numeric: ""'],
    [{ name: 'a', sale_price: 'abc' }, 'invalid input syntax for type numeric: "abc"'],
    [{ name: 'a', quantity: '1.5' }, 'invalid input syntax for type integer: "1.5"'],
    [{ name: 'a', is_sellable: 'peut-être' }, 'invalid input syntax for type boolean: "peut-être"'],
    [{ name: 'a', category_id: 'pas-un-uuid' }, 'invalid input syntax for type uuid: "pas-un-uuid"'],
  ]
  for (const [row, message] of cases) {
    const { error, status } = await db.from('products').insert(row)
    assert.equal(status, 400, message)
    assert.equal(error.code, '22P02')
    assert.equal(error.message, message)
  }
  const { data } = await db.from('products').insert({ name: 'b', sale_price: '1500.5', quantity: '3', is_sellable: 'false' }).select().single()
  assert.deepEqual([data.sale_price, data.quantity, data.is_sellable], [1500.5, 3, false])

  const { data: client } = await db.from('clients').insert({ name: 'c' }).select().single()
  const sale = await db.from('sales')
    .insert({ client_id: client.id, sale_date: '2025-06-30T23:15:00.000Z', total_amount: 1, status: 'Payée' })
    .select('sale_date').single()
  assert.equal(sale.data.sale_date, '2025-06-30')
  const badDate = await db.from('sales').insert({ client_id: client.id, sale_date: '2025-02-30', status: 'Payée' })
  assert.equal(badDate.error.message, 'invalid input syntax for type date: "2025-02-30"')

  const filter = await db.from('products').select('id').eq('quantity', 'beaucoup')
  assert.equal(filter.status, 400)
  assert.equal(filter.error.code, '22P02')
})

test('unknown names and malformed queries', async () => {
  const column = await db.from('products').insert({ name: 'x', colour: 'red' })
  assert.equal(column.error.code, 'PGRST204')
  assert.equal(column.error.message, "Could not find the 'colour' column of 'products' in the schema cache")

  const selected = await db.from('products').select('colour')
  assert.equal(selected.status, 400)
  assert.equal(selected.error.code, '42703')

  const relation = await db.from('sales').select('*, clientz(name)')
  assert.equal(relation.error.code, 'PGRST200')
  assert.equal(relation.error.hint, "Perhaps you meant 'clients' instead of 'clientz'.")

  const table = await db.from('auth_users').select('*')
  assert.equal(table.status, 404)
  const missing = await db.from('nowhere').select('*')
  assert.equal(missing.status, 404)

  const malformed = await server.fetch('/rest/v1/products?quantity=between.1', { headers: { Authorization: `Bearer ${db.token}` } })
  assert.equal(malformed.status, 400)
  assert.equal((await malformed.json()).code, 'PGRST100')

  const badSelect = await server.fetch('/rest/v1/products?select=id,,name', { headers: { Authorization: `Bearer ${db.token}` } })
  const body = await badSelect.json()
  assert.equal(badSelect.status, 400)
  assert.equal(body.code, 'PGRST100')
  assert.match(body.message, /column/)

  const invalidJson = await server.fetch('/rest/v1/products', {
    method: 'POST', body: '{"name":', headers: { Authorization: `Bearer ${db.token}`, 'Content-Type': 'application/json' },
  })
  assert.equal(invalidJson.status, 400)
  assert.equal((await invalidJson.json()).code, 'PGRST102')

  const deep = '['.repeat(100000) + ']'.repeat(100000)
  const tooDeep = await server.fetch('/rest/v1/products', {
    method: 'POST', body: deep, headers: { Authorization: `Bearer ${db.token}`, 'Content-Type': 'application/json' },
  })
  assert.equal(tooDeep.status, 400)

  const huge = await server.fetch('/rest/v1/products', {
    method: 'POST', body: 'x'.repeat(9 * 1024 * 1024), headers: { Authorization: `Bearer ${db.token}` },
  }).catch((e) => e)
  assert.ok(huge instanceof Error || huge.status === 413)
})

test('forged, expired and unsigned tokens are refused', async () => {
  const claims = { sub: db.userId, role: 'authenticated', exp: Math.floor(Date.now() / 1000) + 600 }
  const tokens = {
    forged: forge(claims, 'not-the-secret'),
    expired: server.mint('khadija@epicerie.test', -10),
    unsigned: `${b64({ alg: 'none', typ: 'JWT' })}.${b64(claims)}.`,
    garbage: 'a.b',
  }
  for (const [name, token] of Object.entries(tokens)) {
    const answer = await server.fetch('/rest/v1/clients', { headers: { Authorization: `Bearer ${token}` } })
    assert.equal(answer.status, 401, name)
    assert.equal((await answer.json()).code, 'PGRST301', name)
  }
})

test('CORS: preflight without keys, allowed origins on every answer, errors included', async () => {
  const preflight = await server.fetch('/rest/v1/clients', {
    method: 'OPTIONS',
    headers: { Origin: 'korval://app', 'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Headers': 'apikey, authorization, prefer' },
  })
  assert.ok(preflight.status === 204 || preflight.status === 200)
  assert.equal(preflight.headers.get('access-control-allow-origin'), 'korval://app')
  assert.equal(preflight.headers.get('access-control-allow-headers'), 'apikey, authorization, prefer')

  const failing = await server.fetch('/rest/v1/nowhere', { headers: { Origin: 'korval://app' } })
  assert.equal(failing.status, 404)
  assert.equal(failing.headers.get('access-control-allow-origin'), 'korval://app')
  assert.match(failing.headers.get('access-control-expose-headers'), /Content-Range/)

  const stranger = await server.fetch('/rest/v1/nowhere', { headers: { Origin: 'https://evil.example' } })
  assert.equal(stranger.headers.get('access-control-allow-origin'), null)
})
