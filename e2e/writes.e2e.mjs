// File writes from the page: odd names and targets, folders that take no new file, the program's
// own files, and writes cut short by the end of the program, which leave nothing behind.
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync, statSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { dirname, join } from 'node:path'
import { after, before, describe, test } from 'node:test'
import { BUILD, inPage, startDisplay, startSession, waitFor, within } from './harness.mjs'
import { VALID } from './explorer-view.mjs'

const IDENTIFIER = 'com.Varnel-Quorvel.app'

let display
before(async () => {
  display = await startDisplay()
})
after(() => display?.stop())

// The page's text of a write call, as the export makes it.
const write = (path, text, options = 'undefined') =>
  `settled(invoke('plugin:fs|write_text_file', new TextEncoder().encode(${JSON.stringify(text)}),
     { headers: { path: encodeURIComponent(${JSON.stringify(path)}), options: ${JSON.stringify(options)} } }))`
const read = (path) =>
  `settled(invoke('plugin:fs|read_text_file', { path: ${JSON.stringify(path)} }).then((b) => new TextDecoder().decode(b)))`

// Runs the calls one after the other in the page and answers their outcomes.
const inTurn = (driver, calls, ms) =>
  inPage(driver, `const out = []; for (const call of [${calls.map((c) => `() => ${c}`).join(',')}]) out.push(await call()); return out`, ms)

const isRoot = process.getuid?.() === 0

// The files in the application's data folder but for the webview's own.
const listing = (folder) => readdirSync(folder).filter((name) => name !== 'webview').sort()

describe('writes from the page', () => {
  let session
  let appData
  before(async () => {
    // As root the program could write where file permissions forbid it: it runs without the
    // capabilities that override them.
    const through = isRoot ? ['setpriv', '--bounding-set=-dac_override,-dac_read_search'] : []
    session = await startSession(display.display, { data: VALID, through })
    appData = join(session.folder.dir, 'xdg-data', IDENTIFIER)
    mkdirSync(appData, { recursive: true })
  })
  after(() => session?.end())

  test('long names, named pipes, set-ID modes, NUL bytes and trailing parts after a file name', async () => {
    const { driver } = session
    const longName = join(appData, '表'.repeat(80) + '.csv') // 244 bytes
    const pipes = [1, 2, 3, 4, 5].map((i) => join(appData, `pipe ${i}`))
    for (const pipe of pipes) execFileSync('mkfifo', [pipe])
    const kept = join(appData, 'kept.csv')
    writeFileSync(kept, 'kept\n')
    const nul = `${kept}\u0000.png`
    const address = `file://${kept.replaceAll(' ', '%20')}%00.png`
    const notRegular = (p) => ({ error: `failed to open file at path: ${p} with error: not a regular file` })
    const cases = [
      [write(longName, 'first\n'), { value: null }],
      [write(longName, 'second\n'), { value: null }],
      [read(longName), { value: 'second\n' }],
      // Nobody reads these pipes: each write is refused at once, and no worker is kept.
      ...pipes.map((p) => [write(p, 'x'), notRegular(p)]),
      [write(pipes[0], 'x', '{"append":true}'), notRegular(pipes[0])],
      [read(kept), { value: 'kept\n' }],
      [write(join(appData, 'tool'), '#!/bin/sh\n', '{"mode":2541}'), { value: null }], // 0o4755
      [read(nul), { error: `failed to open file at path: ${nul} with error: Invalid argument` }],
      [write(nul, 'replaced'), { error: `failed to open file at path: ${nul} with error: Invalid argument` }],
      [write(address, 'replaced'), { error: `failed to open file at path: ${nul} with error: Invalid argument` }],
      [read(`${kept}/`), { error: `failed to open file at path: ${kept}/ with error: Not a directory` }],
      [read(`${kept}/.`), { error: `failed to open file at path: ${kept}/. with error: Not a directory` }],
      [write(`${kept}/.`, 'replaced'), { error: `failed to open file at path: ${kept}/. with error: Not a directory` }],
      [write(`${kept}/`, 'replaced'), { error: `failed to open file at path: ${kept}/ with error: Is a directory` }],
    ]
    const answers = await inTurn(driver, cases.map((c) => c[0]), 30_000)
    cases.forEach(([call, expected], i) => assert.deepEqual(answers[i], expected, call))
    assert.equal(readFileSync(kept, 'utf8'), 'kept\n')
    assert.equal(statSync(join(appData, 'tool')).mode & 0o7777, 0o755)
    assert.deepEqual(
      listing(appData),
      ['kept.csv', ...pipes.map((p) => p.slice(appData.length + 1)), 'tool', '表'.repeat(80) + '.csv'].sort(),
    )
  })

  test('the program and its web process module can be read but not replaced, also through links', async () => {
    const { driver, folder } = session
    const program = join(folder.dir, 'pendrel')
    const extensions = join(folder.dir, 'web-extensions')
    const [module] = readdirSync(extensions)
    const before = readFileSync(join(extensions, module))
    execFileSync('ln', ['-s', extensions, join(folder.dir, 'assets', 'modules')])
    const targets = [program, join(extensions, module), join(extensions, 'planted.so'), join(folder.dir, 'assets', 'modules', module)]
    const answers = await inTurn(driver, [
      ...targets.map((t) => write(t, 'replaced')),
      `settled(invoke('plugin:fs|read_text_file', { path: ${JSON.stringify(join(extensions, module))} }).then((b) => b.byteLength))`,
      write(join(folder.dir, 'web-extensions.csv'), 'a neighbour'),
    ])
    targets.forEach((t, i) => assert.deepEqual(answers[i], { error: `forbidden path: ${t}` }, t))
    assert.deepEqual(answers[targets.length], { value: before.length })
    assert.deepEqual(answers[targets.length + 1], { value: null })
    assert.deepEqual(readFileSync(join(extensions, module)), before)
    assert.deepEqual(readdirSync(extensions), [module])
  })

  test('a file in a folder that takes no new file, and a file mounted into place, are written where they are', async (t) => {
    const { driver } = session
    const locked = join(appData, 'locked')
    mkdirSync(locked)
    writeFileSync(join(locked, 'table.csv'), 'earlier\n')
    chmodSync(locked, 0o555)
    const answers = await inTurn(driver, [write(join(locked, 'table.csv'), 'replaced\n'), write(join(locked, 'new.csv'), 'x')])
    chmodSync(locked, 0o755)
    assert.deepEqual(answers, [
      { value: null },
      { error: `failed to open file at path: ${join(locked, 'new.csv')} with error: Permission denied` },
    ])
    assert.equal(readFileSync(join(locked, 'table.csv'), 'utf8'), 'replaced\n')
    assert.deepEqual(readdirSync(locked), ['table.csv'])

    const elsewhere = mkdtempSync(join(tmpdir(), 'pendrel-mounted-'))
    after(() => rmSync(elsewhere, { recursive: true, force: true }))
    writeFileSync(join(elsewhere, 'table.csv'), 'earlier\n')
    const mounted = join(appData, 'mounted.csv')
    writeFileSync(mounted, '')
    try {
      execFileSync('mount', ['--bind', join(elsewhere, 'table.csv'), mounted], { stdio: 'pipe' })
    } catch (error) {
      t.skip(`no file can be mounted here: ${String(error.stderr ?? error).trim()}`)
      return
    }
    try {
      const [answer] = await inTurn(driver, [write(mounted, 'through the mount\n')])
      assert.deepEqual(answer, { value: null })
      assert.equal(readFileSync(join(elsewhere, 'table.csv'), 'utf8'), 'through the mount\n')
      assert.ok(!listing(appData).some((name) => name.startsWith('.')), listing(appData).join(', '))
    } finally {
      execFileSync('umount', [mounted])
    }
  })
})

// The files that a process holds open in `folder`, as /proc names them.
function openIn(pid, folder) {
  const found = []
  for (const fd of readdirSync(`/proc/${pid}/fd`)) {
    try {
      const target = readlinkSync(`/proc/${pid}/fd/${fd}`)
      if (target.startsWith(`${folder}/`)) found.push(target)
    } catch {}
  }
  return found
}

const BIG = 200 * 1024 * 1024

// The exit status of the program once it has ended (128 + the number of a signal that ended it).
async function exitStatus(session) {
  const ended = await waitFor(() => {
    const code = session.exitCode()
    return code !== null && { code }
  }, 20_000, 'the program to end')
  return ended.code
}

// Starts a large write of `target` from the page without waiting for it, and waits until the
// program writes it: until it holds a file of the target's folder open (the webview's aside).
async function startLargeWrite(session, target) {
  const [pid] = session.pids()
  const folder = dirname(target)
  const writing = () => openIn(pid, folder).some((file) => !file.startsWith(join(folder, 'webview/')))
  await within(
    session.driver.executeScript(`
      window.__TRAMA_INTERNALS__.invoke('plugin:fs|write_text_file', new Uint8Array(${BIG}).fill(120),
        { headers: { path: encodeURIComponent(${JSON.stringify(target)}), options: 'undefined' } })
      return true`),
  )
  await waitFor(writing, 30_000, 'the large write to begin')
}

describe('a large write cut short by the end of the program leaves the earlier file and nothing else', () => {
  const WITHOUT = join(BUILD, 'without-unnamed-files')
  // the test's name, the program's wrapper, how the program ends ("close": the last window
  // closing), and its exit status
  const ends = [
    ['on a file system without unnamed files: SIGTERM', [WITHOUT], 'SIGTERM', 143],
    ['on a file system without unnamed files: SIGINT', [WITHOUT], 'SIGINT', 130],
    ['on a file system without unnamed files: the last window closing', [WITHOUT], 'close', 0],
    ['killed outright where the file system has unnamed files', [], 'SIGKILL', 137],
  ]
  for (const [name, through, end, code] of ends)
    test(name, async () => {
      const session = await startSession(display.display, { data: VALID, exitCode: true, through })
      try {
        const appData = join(session.folder.dir, 'xdg-data', IDENTIFIER)
        mkdirSync(appData, { recursive: true })
        const target = join(appData, 'export.csv')
        writeFileSync(target, 'earlier\n')
        const [pid] = session.pids()
        await startLargeWrite(session, target)
        if (end === 'close') await within(session.driver.close())
        else process.kill(pid, end)
        assert.equal(await exitStatus(session), code)
        assert.deepEqual(listing(appData), ['export.csv'])
        assert.equal(readFileSync(target, 'utf8'), 'earlier\n')
      } finally {
        await session.end()
      }
    })
})

describe('the webview data folder', () => {
  test('lies where the file-system scope keeps the page away from it, also with a relative XDG_DATA_HOME', async () => {
    const home = mkdtempSync(join(tmpdir(), 'pendrel-home-'))
    after(() => rmSync(home, { recursive: true, force: true }))
    // A relative XDG_DATA_HOME counts for nothing: the data lies below the home folder.
    const session = await startSession(display.display, { data: VALID, env: { HOME: home, XDG_DATA_HOME: 'relative-data' } })
    try {
      const webview = join(home, '.local/share', IDENTIFIER, 'webview')
      await inPage(session.driver, `localStorage.setItem('probe', 'x'.repeat(100000)); return true`)
      await waitFor(() => existsSync(join(webview, 'data')), 20_000, 'the webview data folder')
      assert.ok(!existsSync(join(session.folder.dir, 'relative-data')), 'nothing under the resource folder')
      const planted = join(webview, 'data', 'planted')
      const answers = await inTurn(session.driver, [write(planted, 'x'), read(join(webview, 'data'))])
      assert.deepEqual(answers, [{ error: `forbidden path: ${planted}` }, { error: `forbidden path: ${join(webview, 'data')}` }])
      assert.ok(!existsSync(planted))
    } finally {
      await session.end()
    }
  })
})
