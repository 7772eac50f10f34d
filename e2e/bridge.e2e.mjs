// The page's bridge in the real program: the native commands against real files, the access
// list and the file-system scope, the save dialog, links handed to the desktop, refused callers.
import assert from 'node:assert/strict'
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { after, before, describe, test } from 'node:test'
import { By } from 'selenium-webdriver'
import { answerFileDialog, inPage, startDisplay, startSession, waitFor, within } from './harness.mjs'

let display
before(async () => {
  display = await startDisplay()
})
after(() => display?.stop())

const BOM_AND_BROKEN = Buffer.from([0xef, 0xbb, 0xbf, 0x7b, 0xff, 0xc3, 0x28, 0x7d])

describe('the bridge', () => {
  let session
  before(async () => {
    session = await startSession(display.display, {
      data: { 'plain.json': '{"a":1}', 'with blank é.json': BOM_AND_BROKEN },
      urlHandler: true,
    })
  })
  after(() => session?.end())

  test('resolves under the resource folder and reads files byte for byte', async () => {
    const { driver, folder } = session
    const result = await inPage(
      driver,
      `
      const bytes = (b) => Array.from(new Uint8Array(b))
      const paths = []
      for (const p of ['./assets/plain.json', 'assets/with blank é.json', './a/../assets/./x'])
        paths.push(await invoke('plugin:path|resolve_directory', { directory: 11, path: p }))
      const read = await invoke('plugin:fs|read_text_file', { path: paths[1] })
      const viaUrl = await invoke('plugin:fs|read_text_file', { path: 'file://' + encodeURI(paths[0]) })
      return { paths, isBuffer: read instanceof ArrayBuffer, read: bytes(read), viaUrl: bytes(viaUrl) }
    `,
    )
    assert.deepEqual(result.paths, [
      join(folder.dir, 'assets/plain.json'),
      join(folder.dir, 'assets/with blank é.json'),
      join(folder.dir, 'a/_up_/assets/x'),
    ])
    assert.ok(result.isBuffer, 'a read answers an ArrayBuffer')
    assert.deepEqual(result.read, [...BOM_AND_BROKEN], 'the bytes arrive unchanged')
    assert.deepEqual(result.viaUrl, [...Buffer.from('{"a":1}')])
  })

  test('refuses what the access list, the commands and the scope do not admit', async () => {
    const { driver, folder } = session
    const beside = join(folder.dir, '..', 'beside.json')
    const cases = [
      [['plugin:upload|upload', {}], 'Command plugin:upload|upload not allowed by ACL'],
      [['plugin:shell|execute', {}], 'Command plugin:shell|execute not allowed by ACL'],
      [['plugin:nothing|at_all', {}], 'Command plugin:nothing|at_all not allowed by ACL'],
      [['plugin:opener|open_url', {}], 'Command open_url not found'],
      [['plugin:fs|scope-app-index', {}], 'Command scope-app-index not found'],
      [['plugin:tray|new', {}], 'Command new not found'],
      [['Close_Splashscreen', {}], 'Command Close_Splashscreen not found'],
      [['close_splashscreen', { any: 'thing' }], "no window labeled 'splashscreen' found"],
      [['close_splashscreen'], "no window labeled 'splashscreen' found"],
      [['plugin:fs|read_text_file', { path: '/etc/hostname' }], 'forbidden path: /etc/hostname'],
      [['plugin:fs|read_text_file', { path: beside }], `forbidden path: ${beside}`],
      [
        ['plugin:fs|read_text_file', { path: folder.dir + '/assets/../assets/plain.json' }],
        'Unsafe PathBuf: cannot traverse directory, rewrite the path without the use of `../`',
      ],
      [['plugin:fs|read_text_file', { path: 'https://example.org/x' }], 'URL is not a valid path'],
    ]
    const answers = await inPage(
      driver,
      `const out = []
       for (const args of ${JSON.stringify(cases.map((c) => c[0]))}) out.push(await settled(invoke(...args)))
       return out`,
    )
    cases.forEach(([args, text], i) => assert.deepEqual(answers[i], { error: text }, `for ${JSON.stringify(args)}`))
  })

  test('writes a raw body to a percent-encoded path, replacing the earlier contents', async () => {
    const { driver, folder } = session
    const dir = join(folder.dir, 'xdg-data', 'com.Varnel-Quorvel.app', 'a folder ü')
    mkdirSync(dir, { recursive: true })
    const target = join(dir, 'out ß;%.csv')
    writeFileSync(target, 'an earlier, longer text\n', { mode: 0o640 })
    const answer = await inPage(
      driver,
      `return settled(invoke('plugin:fs|write_text_file', new TextEncoder().encode('gene;nTPM\\nü;1.00\\n'),
         { headers: { path: encodeURIComponent(${JSON.stringify(target)}), options: 'undefined' } }))`,
    )
    assert.deepEqual(answer, { value: null })
    assert.equal(readFileSync(target, 'utf8'), 'gene;nTPM\nü;1.00\n')
    assert.equal(statSync(target).mode & 0o777, 0o640, 'the permission bits stay')
    const missing = await inPage(
      driver,
      `return [await settled(invoke('plugin:fs|write_text_file', new Uint8Array([1]), { headers: {} })),
               await settled(invoke('plugin:fs|write_text_file', { not: 'bytes' }, { headers: { path: 'x' } }))]`,
    )
    assert.deepEqual(missing, [{ error: 'missing file path' }, { error: 'unexpected invoke body' }])
  })

  test('the save dialog admits the chosen file only; a cancel admits nothing', async () => {
    const { driver } = session
    // Outside the resource folder, which the scope admits whole.
    const dir = mkdtempSync(join(tmpdir(), 'pendrel-chosen-'))
    after(() => rmSync(dir, { recursive: true, force: true }))
    const chosen = join(dir, 'export one.csv')
    const pending = inPage(
      driver,
      `return settled(invoke('plugin:dialog|save', { options: { defaultPath: 'proposed.csv',
         filters: [{ name: 'CSV', extensions: ['csv', 'txt'] }] } }))`,
      30_000,
    )
    await answerFileDialog(display.display, 'Save File', chosen)
    assert.deepEqual(await pending, { value: chosen })
    const writes = await inPage(
      driver,
      `const write = (p) => settled(invoke('plugin:fs|write_text_file', new TextEncoder().encode('x;y\\n'),
         { headers: { path: encodeURIComponent(p), options: 'undefined' } }))
       return [await write(${JSON.stringify(chosen)}), await write(${JSON.stringify(join(dir, 'sibling.csv'))})]`,
    )
    assert.deepEqual(writes, [{ value: null }, { error: `forbidden path: ${join(dir, 'sibling.csv')}` }])
    assert.equal(readFileSync(chosen, 'utf8'), 'x;y\n')
    assert.ok(!existsSync(join(dir, 'sibling.csv')))

    const cancelled = inPage(driver, `return settled(invoke('plugin:dialog|save', { options: {} }))`, 30_000)
    await answerFileDialog(display.display, 'Save File', null)
    assert.deepEqual(await cancelled, { value: null })
  })

  test('links go to the desktop default handler, other schemes are refused', async () => {
    const { driver } = session
    const refused = await inPage(
      driver,
      `const out = []
       for (const path of ['file:///etc/hostname', 'javascript:alert(1)', 'data:text/html,x', '; touch /tmp/x'])
         out.push(await settled(invoke('plugin:shell|open', { path })))
       return out`,
    )
    for (const answer of refused) assert.ok(answer.error, `refused: ${JSON.stringify(answer)}`)
    // A click on the icon inside a footer link counts as a click on the link.
    await within(driver.findElement(By.css('a[href="https://social.example/company/tobrin"] i')).click())
    await within(driver.findElement(By.css('a[href="mailto:info@varnel.example"]')).click())
    await waitFor(() => session.opened().length >= 2, 10_000, 'the handler to receive both addresses').catch(() => {})
    assert.deepEqual(session.opened().sort(), ['https://social.example/company/tobrin', 'mailto:info@varnel.example'])
    assert.equal(await within(driver.getCurrentUrl()), 'trama://localhost/index.html', 'the page stays')
  })

  test('a wrong bridge key is not answered and is reported on standard error', async () => {
    const { driver } = session
    const outcome = await inPage(
      driver,
      `let answered = false
       window.__TRAMA_NATIVE__.invoke('plugin:app|name', 'not-the-key', '{}', '{}', null, () => (answered = true))
       // a fixed wait: an answer, if one came, would come well within a second
       await new Promise((r) => setTimeout(r, 1000))
       return answered`,
    )
    assert.equal(outcome, false)
    assert.match(session.log(), /wrong bridge key \(expected "[0-9a-f]{4}\.\.\.", received "not-the-key"\)/)
    assert.doesNotMatch(session.log(), /[0-9a-f]{32}/, "the run's own key stays out of the log")
  })

  test('frames of another origin are refused every plugin command', async () => {
    const { driver } = session
    const answers = await inPage(
      driver,
      `const frame = document.createElement('iframe')
       frame.src = 'about:blank'
       document.body.appendChild(frame)
       await new Promise((r) => setTimeout(r, 200))
       const inFrame = frame.contentWindow.__TRAMA_INTERNALS__
       return [
         inFrame ? await settled(inFrame.invoke('plugin:path|resolve_directory', { directory: 11, path: 'x' })) : 'no entry',
         await settled(invoke('plugin:__TRAMA_CHANNEL__|fetch', {})),
       ]`,
    )
    assert.deepEqual(answers[0], { error: 'Command plugin:path|resolve_directory not allowed by ACL' })
    assert.ok(!/not allowed by ACL/.test(JSON.stringify(answers[1])), 'the channel fetch is always admitted')

    await within(driver.get('data:text/html,<p>elsewhere</p>'))
    const remote = await inPage(driver, `return settled(invoke('plugin:app|name'))`)
    assert.deepEqual(remote, { error: 'Command plugin:app|name not allowed by ACL' })
  })
})
