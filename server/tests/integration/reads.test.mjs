// The query shapes the screens use, through supabase-js: paged lists with an
// exact count and embeds, single/maybeSingle, in and ilike, date ranges,
// ordering with empty values.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { startServer } from './server.mjs'

let server, db

before(async () => {
  server = await startServer()
  db = server.userClient('awa@boutique.test')
  const { data: clients, error } = await db
    .from('clients')
    .insert([{ name: 'Électricité Diallo' }, { name: 'Awa Traoré', phone: '+221770000000' }, { name: 'Vente Comptant' }])
    .select()
  assert.equal(error, null)
  const { data: product } = await db.from('products').insert({ name: 'Savon', sale_price: 500 }).select().single()
  const sales = []
  for (let day = 1; day <= 12; day++) {
    sales.push({
      client_id: clients[day % 3].id,
      sale_date: `2025-01-${String(day).padStart(2, '0')}`,
      total_amount: day * 1000,
      amount_paid: day % 2 ? day * 1000 : 0,
      status: day % 2 ? 'Payée' : 'En attente',
      due_date: day % 4 === 0 ? `2025-02-${String(day).padStart(2, '0')}` : null,
    })
  }
  const inserted = await db.from('sales').insert(sales).select('id')
  assert.equal(inserted.error, null)
  await db.from('sale_items').insert([
    { sale_id: inserted.data[0].id, product_id: product.id, quantity: 2, unit_price: 500 },
    { sale_id: inserted.data[0].id, product_id: product.id, quantity: 1, unit_price: 450 },
  ])
})

after(() => server.stop())

test('a list page carries its embed, its exact count and a partial status', async () => {
  const { data, error, count, status } = await db
    .from('sales')
    .select('*, clients(name)', { count: 'exact' })
    .order('sale_date', { ascending: false })
    .range(0, 9)
  assert.equal(error, null)
  assert.equal(status, 206)
  assert.equal(count, 12)
  assert.equal(data.length, 10)
  assert.equal(data[0].sale_date, '2025-01-12')
  assert.equal(typeof data[0].total_amount, 'number')
  assert.equal(typeof data[0].clients.name, 'string')

  const last = await db.from('sales').select('id', { count: 'exact' }).range(10, 19)
  assert.equal(last.status, 206)
  assert.equal(last.data.length, 2)
  const all = await db.from('sales').select('id', { count: 'exact' })
  assert.equal(all.status, 200)
  assert.equal(last.count, 12)

  const head = await db.from('sales').select('*', { count: 'exact', head: true })
  assert.equal(head.count, 12)
  assert.equal(head.data, null)
})

test('embeds: alias, to-many arrays, nested relations', async () => {
  const { data: lines, error } = await db.from('sale_items').select('*, product:products(name)')
  assert.equal(error, null)
  assert.deepEqual(lines.map((l) => l.product), [{ name: 'Savon' }, { name: 'Savon' }])

  const { data: sales } = await db
    .from('sales')
    .select('id, client:clients(name), items:sale_items(quantity, product:products(name))')
    .order('sale_date')
  assert.equal(sales[0].items.length, 2)
  assert.deepEqual(sales[0].items[0].product, { name: 'Savon' })
  assert.deepEqual(sales[1].items, [])
})

test('single and maybeSingle', async () => {
  const one = await db.from('clients').select('name').eq('name', 'Vente Comptant').single()
  assert.deepEqual(one.data, { name: 'Vente Comptant' })

  const none = await db.from('clients').select('id').eq('name', 'Personne').maybeSingle()
  assert.equal(none.error, null)
  assert.equal(none.data, null)

  const many = await db.from('clients').select('id').single()
  assert.equal(many.error.code, 'PGRST116')
  assert.equal(many.status, 406)
})

test('in, ilike across accents and case, date ranges, nulls last', async () => {
  const inStatus = await db.from('sales').select('id').in('status', ['En attente', 'Partiel'])
  assert.equal(inStatus.data.length, 6)
  const empty = await db.from('sales').select('id').in('status', [])
  assert.deepEqual(empty.data, [])

  const accented = await db.from('clients').select('name').ilike('name', '%électricité%')
  assert.deepEqual(accented.data, [{ name: 'Électricité Diallo' }])
  const starred = await db.from('clients').select('name').ilike('name', '*TRAORÉ*')
  assert.deepEqual(starred.data, [{ name: 'Awa Traoré' }])

  const january = await db.from('sales').select('sale_date').gte('sale_date', '2025-01-03').lte('sale_date', '2025-01-05')
  assert.deepEqual(january.data.map((s) => s.sale_date).sort(), ['2025-01-03', '2025-01-04', '2025-01-05'])

  const byDue = await db.from('sales').select('due_date').order('due_date', { ascending: true, nullsFirst: false })
  assert.equal(byDue.data[0].due_date, '2025-02-04')
  assert.equal(byDue.data.at(-1).due_date, null)
  const byDueDesc = await db.from('sales').select('due_date').order('due_date', { ascending: false })
  assert.equal(byDueDesc.data[0].due_date, null)
})

test('or groups and not', async () => {
  const { data } = await db.from('sales').select('total_amount').or('total_amount.eq.1000,total_amount.gte.12000')
  assert.deepEqual(data.map((s) => s.total_amount).sort((a, b) => a - b), [1000, 12000])
  const notPaid = await db.from('sales').select('id').not('status', 'eq', 'Payée')
  assert.equal(notPaid.data.length, 6)
})
