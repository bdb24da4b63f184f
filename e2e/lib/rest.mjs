// Writes rows through the tables API as the user signed in on a page, for
// fixtures that would take many clicks (a page of suppliers, sale lines).
import { baseUrl } from './harness.mjs'

/** The signed-in user's access token and id, as the backend client keeps them. */
async function pageSession(page) {
  return page.evaluate(() => {
    const key = Object.keys(localStorage).find((name) => name.startsWith('sb-') && name.endsWith('-auth-token'))
    const session = key ? JSON.parse(localStorage.getItem(key)) : null
    return session ? { token: session.access_token, userId: session.user.id } : null
  })
}

/** A small client of /rest/v1 acting as the page's user. */
export async function restAs(page) {
  const session = await pageSession(page)
  if (!session) throw new Error('no signed-in user on the page')
  const { anonKey } = await (await fetch(baseUrl + '/korval-config.json')).json()
  const headers = { apikey: anonKey, Authorization: `Bearer ${session.token}`, 'Content-Type': 'application/json' }
  return {
    userId: session.userId,
    /** Inserts one row or several and returns the stored rows. */
    async insert(table, rows) {
      const response = await fetch(`${baseUrl}/rest/v1/${table}`, {
        method: 'POST',
        headers: { ...headers, Prefer: 'return=representation' },
        body: JSON.stringify(rows),
      })
      const body = await response.json()
      if (!response.ok) throw new Error(`insert into ${table}: ${response.status} ${JSON.stringify(body)}`)
      return body
    },
  }
}
