// Writes as the screens make them: insert + select().single(), array inserts
// with columns=, upsert on the owner, update and delete by id, and the
// server-side rules on deletion and stock.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { startServer } from './server.mjs'

let server, db

before(async () => {
  server = await startServer()
  db = server.userClient('moussa@quincaillerie.test')
})
after(() => server.stop())

test('insert returns the written row with server-given id and owner', async () => {
  const { data, error, status } = await db.from('suppliers').insert({ name: 'Sodipra', email: '' }).select().single()
  assert.equal(error, null)
  assert.equal(status, 201)
  assert.match(data.id, /^[0-9a-f-]{36}$/)
  assert.equal(data.user_id, db.userId)
  assert.equal(data.email, '')
  assert.equal(data.contact_person, null)

  const minimal = await db.from('suppliers').insert({ name: 'Sans retour' })
  assert.equal(minimal.error, null)
  assert.equal(minimal.data, null)
})

test('array inserts: a missing key is null, or the default with missing=default', async () => {
  const { data: product } = await db.from('products').insert({ name: 'Clou' }).select().single()
  assert.equal(product.quantity, 0)
  assert.equal(product.is_sellable, true)
  assert.equal(product.purchase_type, 'Comptant')

  const rows = [{ name: 'Vis', quantity: 5 }, { name: 'Écrou' }]
  const nulls = await db.from('products').insert(rows).select('name, quantity')
  assert.deepEqual(nulls.data, [{ name: 'Vis', quantity: 5 }, { name: 'Écrou', quantity: null }])
  const defaults = await db.from('products').insert(rows, { defaultToNull: false }).select('name, quantity')
  assert.deepEqual(defaults.data, [{ name: 'Vis', quantity: 5 }, { name: 'Écrou', quantity: 0 }])
})

test('an array insert is all or nothing', async () => {
  const before = await db.from('clients').select('id', { count: 'exact', head: true })
  const { error } = await db.from('clients').insert([{ name: 'Un' }, { name: null }])
  assert.equal(error.code, '23502')
  const afterwards = await db.from('clients').select('id', { count: 'exact', head: true })
  assert.equal(afterwards.count, before.count)
})

test('company settings upsert on user_id keeps one row and stamps it', async () => {
  const first = await db
    .from('company_settings')
    .upsert({ user_id: db.userId, company_name: 'Quincaillerie Moussa', updated_at: '2025-03-01T10:00:00Z' }, { onConflict: 'user_id' })
    .select()
    .single()
  assert.equal(first.error, null)
  assert.equal(first.data.updated_at, '2025-03-01T10:00:00.000000+00:00')
  const second = await db
    .from('company_settings')
    .upsert({ user_id: db.userId, company_name: 'Quincaillerie Moussa & Fils', logo_url: 'x.png' }, { onConflict: 'user_id' })
    .select()
    .single()
  assert.equal(second.error, null)
  assert.equal(second.data.id, first.data.id)
  const { data } = await db.from('company_settings').select('company_name, logo_url')
  assert.deepEqual(data, [{ company_name: 'Quincaillerie Moussa & Fils', logo_url: 'x.png' }])
})

test('update and delete by id; without a filter both are refused', async () => {
  const { data: client } = await db.from('clients').insert({ name: 'Fatou' }).select().single()
  const updated = await db.from('clients').update({ phone: '+221770000001' }).eq('id', client.id).select().single()
  assert.equal(updated.data.phone, '+221770000001')

  const noFilterUpdate = await db.from('clients').update({ phone: '' })
  assert.equal(noFilterUpdate.status, 400)
  const noFilterDelete = await db.from('clients').delete()
  assert.equal(noFilterDelete.status, 400)

  const removed = await db.from('clients').delete().eq('id', client.id)
  assert.equal(removed.error, null)
  assert.equal(removed.status, 204)
  const gone = await db.from('clients').select('id').eq('id', client.id)
  assert.deepEqual(gone.data, [])
})

test('an object requested from a write of several rows undoes the write', async () => {
  await db.from('expenses').insert([
    { category: 'Eau', amount: 10, expense_date: '2025-01-01' },
    { category: 'Eau', amount: 20, expense_date: '2025-01-02' },
  ])
  const { error } = await db.from('expenses').update({ category: 'Loyer' }).eq('category', 'Eau').select().single()
  assert.equal(error.code, 'PGRST116')
  assert.equal(error.details, 'The result contains 2 rows')
  const { data } = await db.from('expenses').select('category').eq('category', 'Eau')
  assert.equal(data.length, 2)
})

test('deleting: lines go with their sale, receipts stay, products with history stay', async () => {
  const { data: client } = await db.from('clients').insert({ name: 'Ibrahima' }).select().single()
  const { data: product } = await db.from('products').insert({ name: 'Marteau', quantity: 3 }).select().single()
  const { data: sale } = await db
    .from('sales')
    .insert({ client_id: client.id, sale_date: '2025-04-01', total_amount: 3000, amount_paid: 3000, status: 'Payée' })
    .select()
    .single()
  await db.from('sale_items').insert([{ sale_id: sale.id, product_id: product.id, quantity: 1, unit_price: 3000 }])
  const { data: receipt } = await db
    .from('documents')
    .insert({
      type: 'receipt_sale', document_number: 'REC-1', issue_date: sale.sale_date, total_amount: 3000, status: 'Payée',
      client_id: client.id, sale_id: sale.id, document_details: { items: [{ name: 'Marteau', quantity: 1, unit_price: 3000 }] },
    })
    .select()
    .single()
  assert.deepEqual(receipt.document_details.items[0], { name: 'Marteau', quantity: 1, unit_price: 3000 })

  const refused = await db.from('products').delete().eq('id', product.id)
  assert.equal(refused.status, 409)
  assert.equal(refused.error.code, '23503')
  assert.match(refused.error.message, /sale_items/)

  assert.equal((await db.from('sales').delete().eq('id', sale.id)).error, null)
  const lines = await db.from('sale_items').select('id').eq('sale_id', sale.id)
  assert.deepEqual(lines.data, [])
  const kept = await db.from('documents').select('sale_id, client_id').eq('id', receipt.id).single()
  assert.deepEqual(kept.data, { sale_id: null, client_id: client.id })
})

test('receiving an order raises the stock by what arrived', async () => {
  const { data: supplier } = await db.from('suppliers').insert({ name: 'Cimaf' }).select().single()
  const { data: product } = await db.from('products').insert({ name: 'Ciment', quantity: 4, supplier_id: supplier.id }).select().single()
  const { data: order } = await db.from('purchase_orders')
    .insert({ supplier_id: supplier.id, order_date: '2025-05-01', status: 'Commandé', payment_status: 'Non Payé', total_amount: 50000, amount_paid: 0 })
    .select().single()
  const { data: line } = await db.from('purchase_order_items')
    .insert({ purchase_order_id: order.id, product_id: product.id, quantity_ordered: 10, unit_price: 5000 })
    .select().single()
  assert.equal(line.quantity_received, null)

  await db.from('purchase_order_items').update({ quantity_received: 6 }).eq('id', line.id)
  await db.from('purchase_order_items').update({ quantity_received: 10 }).eq('id', line.id)
  await db.from('purchase_order_items').update({ quantity_received: 10 }).eq('id', line.id)
  const { data: stocked } = await db.from('products').select('quantity').eq('id', product.id).single()
  assert.equal(stocked.quantity, 14)

  // A deleted supplier leaves the product and the order without one.
  assert.equal((await db.from('suppliers').delete().eq('id', supplier.id)).error, null)
  const orphan = await db.from('purchase_orders').select('supplier_id, suppliers(name)').eq('id', order.id).single()
  assert.deepEqual(orphan.data, { supplier_id: null, suppliers: null })
})

test('exact counts follow every write, cascades and triggers included', async () => {
  const countOf = async (table) => (await db.from(table).select('*', { count: 'exact', head: true })).count
  const { data: client } = await db.from('clients').insert({ name: 'Compteur' }).select().single()
  const { data: product } = await db.from('products').insert({ name: 'Stylo' }).select().single()
  const { data: sale } = await db.from('sales').insert({ client_id: client.id, total_amount: 10, status: 'Payée' }).select().single()
  const before = await countOf('sale_items')
  await db.from('sale_items').insert([{ sale_id: sale.id, product_id: product.id, quantity: 1, unit_price: 10 }])
  assert.equal(await countOf('sale_items'), before + 1)
  assert.equal(await countOf('sale_items'), before + 1)
  await db.from('sales').delete().eq('id', sale.id)
  assert.equal(await countOf('sale_items'), before)

  const inStock = async () => (await db.from('products').select('id', { count: 'exact', head: true }).gt('quantity', 5)).count
  const stockedBefore = await inStock()
  const { data: order } = await db.from('purchase_orders').insert({ total_amount: 1 }).select().single()
  const { data: line } = await db.from('purchase_order_items')
    .insert({ purchase_order_id: order.id, product_id: product.id, quantity_ordered: 9, unit_price: 1 }).select().single()
  await db.from('purchase_order_items').update({ quantity_received: 9 }).eq('id', line.id)
  assert.equal(await inStock(), stockedBefore + 1)
})
