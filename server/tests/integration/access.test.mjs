// Who sees and changes what: two shops that cannot touch each other's rows,
// lines reached only through their own head row, the administrator's reading
// of every row, and the little an anonymous caller may read.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { startServer, sqlite } from './server.mjs'

let server, awa, binta, admin, anon, awaSale, awaProduct

before(async () => {
  server = await startServer({ adminEmail: 'admin@korval.test' })
  awa = server.userClient('awa@shop.test')
  binta = server.userClient('binta@shop.test')
  admin = server.userClient('Admin@Korval.test')
  anon = server.anonClient()
  const { data: client } = await awa.from('clients').insert({ name: 'Client Awa' }).select().single()
  awaProduct = (await awa.from('products').insert({ name: 'Riz' }).select().single()).data
  awaSale = (await awa.from('sales').insert({ client_id: client.id, total_amount: 100, status: 'Payée' }).select().single()).data
  await awa.from('sale_items').insert({ sale_id: awaSale.id, product_id: awaProduct.id, quantity: 1, unit_price: 100 })
  await awa.from('company_settings').insert({ company_name: 'Boutique Awa', logo_url: 'https://logo', tax_id: 'SECRET-NINEA' })
  await binta.from('clients').insert({ name: 'Client Binta' })
})
after(() => server.stop())

test('a user reads only their own rows, lines included', async () => {
  const { data } = await binta.from('clients').select('name')
  assert.deepEqual(data, [{ name: 'Client Binta' }])
  assert.deepEqual((await binta.from('sales').select('id')).data, [])
  assert.deepEqual((await binta.from('sale_items').select('id')).data, [])
  const embedded = await awa.from('sales').select('id, sale_items(quantity)').single()
  assert.deepEqual(embedded.data.sale_items, [{ quantity: 1 }])
})

test("another user's rows can be neither changed nor deleted nor taken over", async () => {
  const update = await binta.from('sales').update({ total_amount: 1 }).eq('id', awaSale.id).select()
  assert.deepEqual(update.data, [])
  const removal = await binta.from('products').delete().eq('id', awaProduct.id).select()
  assert.deepEqual(removal.data, [])
  assert.equal((await awa.from('sales').select('total_amount').single()).data.total_amount, 100)

  const foreignOwner = await binta.from('clients').insert({ name: 'Intrus', user_id: awa.userId })
  assert.equal(foreignOwner.error.code, '42501')
  assert.equal(foreignOwner.status, 403)

  const foreignLine = await binta.from('sale_items').insert({ sale_id: awaSale.id, product_id: awaProduct.id, quantity: 9, unit_price: 1 })
  assert.equal(foreignLine.error.code, '42501')

  const giveAway = await awa.from('clients').update({ user_id: binta.userId }).eq('name', 'Client Awa')
  assert.equal(giveAway.error.code, '42501')

  const hijack = await binta.from('company_settings').upsert({ user_id: awa.userId, company_name: 'Volée' }, { onConflict: 'user_id' })
  assert.equal(hijack.error.code, '42501')
  assert.equal((await awa.from('company_settings').select('company_name').single()).data.company_name, 'Boutique Awa')
})

test('the super-administrator reads every row', async () => {
  const { data } = await admin.from('clients').select('name').order('name')
  assert.deepEqual(data.map((c) => c.name), ['Client Awa', 'Client Binta'])
  const update = await admin.from('clients').update({ name: 'x' }).eq('name', 'Client Awa').select()
  assert.deepEqual(update.data, [])
})

test('an anonymous caller reads only the sign-in branding', async () => {
  const profile = await anon.from('profiles').select('id').eq('username', 'awa@shop.test').maybeSingle()
  assert.deepEqual(profile.data, { id: awa.userId })
  const settings = await anon.from('company_settings').select('company_name, logo_url').eq('user_id', awa.userId).maybeSingle()
  assert.deepEqual(settings.data, { company_name: 'Boutique Awa', logo_url: 'https://logo' })

  const refused = [
    await anon.from('profiles').select('id'),
    await anon.from('profiles').select('id').ilike('username', '%'),
    await anon.from('profiles').select('full_name').eq('username', 'awa@shop.test'),
    await anon.from('company_settings').select('tax_id').eq('user_id', awa.userId),
    await anon.from('clients').select('*'),
    await anon.from('clients').insert({ name: 'x' }),
  ]
  for (const answer of refused) {
    assert.equal(answer.status, 401)
    assert.equal(answer.error.code, '42501')
  }
  const star = await anon.from('company_settings').select('*').eq('user_id', awa.userId).single()
  assert.deepEqual(Object.keys(star.data).sort(), ['company_name', 'logo_url', 'user_id'])
})

test('notifications: the owner reads them and may only mark them read', async () => {
  sqlite(server.dbPath, `INSERT INTO notifications (id, user_id, title, message) VALUES ('00000000-0000-4000-8000-000000000001', '${awa.userId}', 'Bienvenue', 'Bonjour')`)
  assert.deepEqual((await binta.from('notifications').select('id')).data, [])
  const { data } = await awa.from('notifications').select('*').order('created_at', { ascending: false })
  assert.equal(data[0].is_read, false)
  const marked = await awa.from('notifications').update({ is_read: true }).eq('id', data[0].id).select('is_read').single()
  assert.deepEqual(marked.data, { is_read: true })
  const retitled = await awa.from('notifications').update({ title: 'Autre' }).eq('id', data[0].id)
  assert.equal(retitled.error.code, '42501')
  const created = await awa.from('notifications').insert({ title: 'Faux' })
  assert.equal(created.error.code, '42501')
})
