// Page calls are judged by the document that made them: an entry kept from a document that is gone,
// or used while its frame is on the way to another address, admits nothing, and a navigation that
// WebKit refuses leaves the page's own calls admitted. Also: the ways a raw body can be given, and
// paths that are no UTF-8.
import assert from 'node:assert/strict'
import { existsSync, readFileSync, writeFileSync } from 'node:fs'
import { createServer } from 'node:http'
import { join } from 'node:path'
import { after, before, describe, test } from 'node:test'
import { inPage, startDisplay, startSession, within } from './harness.mjs'

let display
before(async () => {
  display = await startDisplay()
})
after(() => display?.stop())

const SECRET = '{"secret":"under the resource folder"}'

// The script of a frame that keeps the entry of a child's first document (about:blank), sends the
// child to the program's own page, and then calls through the kept entry. It reports to the top
// page with postMessage.
const keptEntryAttack = (path) => `
  const report = (what) => top.postMessage(JSON.stringify({ attack: 'kept', ...what }), '*')
  const child = document.createElement('iframe')
  document.body.appendChild(child)
  const kept = child.contentWindow.__TRAMA_INTERNALS__
  if (!kept) report({ outcome: 'no entry in the child' })
  else {
    child.onload = async () => {
      try {
        const bytes = await kept.invoke('plugin:fs|read_text_file', { path: ${JSON.stringify(path)} })
        report({ outcome: 'read', text: new TextDecoder().decode(bytes) })
      } catch (error) {
        report({ outcome: 'refused', error: String(error) })
      }
    }
    child.src = 'trama://localhost/index.html'
  }`

// The message of an attack that a frame reports to the page, as a promise.
const reportOf = (kind, ms = 10_000) => `
  new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no report from the frame')), ${ms})
    addEventListener('message', function on(event) {
      let data
      try { data = JSON.parse(event.data) } catch { return }
      if (data.attack !== ${JSON.stringify(kind)}) return
      clearTimeout(timer)
      removeEventListener('message', on)
      resolve(data)
    })
  })`

describe('calls judged by the document that made them', () => {
  let session
  let server
  let httpPage = ''
  before(async () => {
    session = await startSession(display.display, { data: { 'secret.json': SECRET } })
    server = createServer((request, response) => {
      response.setHeader('content-type', 'text/html')
      response.end(`<!doctype html><body><script>${httpPage}</script></body>`)
    })
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
  })
  after(async () => {
    await session?.end()
    server?.close()
  })

  const secret = () => join(session.folder.dir, 'assets', 'secret.json')
  const frameOf = (src) => `
    const frame = document.createElement('iframe')
    frame.src = ${JSON.stringify(src)}
    document.body.appendChild(frame)`

  test('an entry kept from a child frame before it went to the own page admits nothing', async () => {
    const { driver } = session
    const script = keptEntryAttack(secret())
    const fromData = await inPage(
      driver,
      `${frameOf('data:text/html,' + encodeURIComponent(`<body><script>${script}</script></body>`))}
       return await ${reportOf('kept')}`,
    )
    httpPage = script
    const fromHttp = await inPage(
      driver,
      `${frameOf(`http://127.0.0.1:${server.address().port}/framed.html`)}
       return await ${reportOf('kept')}`,
    )
    // The kept entry belongs to the child's first document, which is gone: it sends nothing.
    for (const [where, report] of [['data:', fromData], ['http:', fromHttp]])
      assert.deepEqual(report, { attack: 'kept', outcome: 'refused', error: 'Error: the document that this bridge entry was made for is gone' }, where)
  })

  test('a frame on its way to the own page is refused every call it makes meanwhile', async () => {
    const { driver, folder } = session
    const target = join(folder.dir, 'assets', 'planted.txt')
    const script = `
      const report = (what) => top.postMessage(JSON.stringify({ attack: 'pending', ...what }), '*')
      const invoke = window.__TRAMA_INTERNALS__.invoke
      // 20 calls every millisecond, so that some of them fall between the moment the frame
      // takes the new address and the moment the new document replaces this one
      setInterval(() => {
        for (let i = 0; i < 20; i++)
          invoke('plugin:fs|write_text_file', new TextEncoder().encode('planted'),
                 { headers: { path: encodeURIComponent(${JSON.stringify(target)}) } })
            .then(() => report({ outcome: 'written' }), (error) => report({ outcome: 'refused', error: String(error) }))
      }, 1)
      setTimeout(() => { location.href = 'trama://localhost/index.html' }, 50)`
    const outcome = await inPage(
      driver,
      `const seen = []
       addEventListener('message', (event) => {
         try { const data = JSON.parse(event.data); if (data.attack === 'pending') seen.push(data) } catch {}
       })
       // three frames in turn, each until it shows the own page (its second load) and a while longer
       for (let round = 0; round < 3; round++) {
         ${frameOf('data:text/html,' + encodeURIComponent(`<body><script>${script}</script></body>`))}
         let loads = 0
         await new Promise((resolve) => frame.addEventListener('load', () => ++loads === 2 && resolve()))
         await new Promise((resolve) => setTimeout(resolve, 500))
         frame.remove()
       }
       return seen`,
      60_000,
    )
    assert.ok(outcome.length > 0, 'the frame made calls')
    assert.ok(!existsSync(target), 'nothing is written')
    const texts = new Set(outcome.map((r) => r.error ?? r.outcome))
    assert.deepEqual([...texts], ['Command plugin:fs|write_text_file not allowed by ACL'])
  })

  test('a navigation that WebKit refuses leaves the page and its calls as they were', async () => {
    const { driver } = session
    const answer = await inPage(
      driver,
      `location.href = 'data:text/html,x'
       await new Promise((resolve) => setTimeout(resolve, 500))
       const bytes = await settled(invoke('plugin:fs|read_text_file', { path: ${JSON.stringify(secret())} }))
       return bytes.value ? { text: new TextDecoder().decode(bytes.value) } : bytes`,
    )
    assert.deepEqual(answer, { text: SECRET })
    assert.equal(await within(driver.getCurrentUrl()), 'trama://localhost/index.html')
  })
})

describe('bodies and paths', () => {
  let session
  before(async () => {
    session = await startSession(display.display, { data: { 'plain.json': '{"a":1}' } })
  })
  after(() => session?.end())

  test('a body given as a DataView is sent as the bytes it views', async () => {
    const { driver, folder } = session
    const target = join(folder.dir, 'assets', 'viewed.txt')
    const answer = await inPage(
      driver,
      `const bytes = new TextEncoder().encode('..viewed..')
       return settled(invoke('plugin:fs|write_text_file', new DataView(bytes.buffer, 2, 6),
         { headers: { path: encodeURIComponent(${JSON.stringify(target)}) } }))`,
    )
    assert.deepEqual(answer, { value: null })
    assert.equal(readFileSync(target, 'utf8'), 'viewed')
  })

  test('a path that is no UTF-8 is read and named in error texts, with no GLib warning', async () => {
    const { driver, folder } = session
    const assets = join(folder.dir, 'assets')
    writeFileSync(Buffer.concat([Buffer.from(assets + '/caf'), Buffer.from([0xff]), Buffer.from('.json')]), Buffer.from('bytes\xff', 'latin1'))
    const base = 'file://' + encodeURI(assets)
    const answers = await inPage(
      driver,
      `const present = await settled(invoke('plugin:fs|read_text_file', { path: ${JSON.stringify(base + '/caf%FF.json')} }))
       const missing = await settled(invoke('plugin:fs|read_text_file', { path: ${JSON.stringify(base + '/gone%FF.json')} }))
       return { present: present.value ? Array.from(new Uint8Array(present.value)) : present, missing }`,
    )
    assert.deepEqual(answers.present, [...Buffer.from('bytes\xff', 'latin1')])
    assert.deepEqual(answers.missing, {
      error: `failed to open file at path: ${assets}/gone\ufffd.json with error: No such file or directory`,
    })
    // a later call is answered as usual
    assert.equal(await inPage(driver, `return invoke('plugin:path|resolve_directory', { directory: 11, path: 'x' })`), join(folder.dir, 'x'))
    await new Promise((resolve) => setTimeout(resolve, 200))
    assert.doesNotMatch(session.log(), /CRITICAL/)
  })
})
