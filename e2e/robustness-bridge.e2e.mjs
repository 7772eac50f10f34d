// Bridge calls made from the page's console that no page of the program makes, and load: each
// refused or handled, the files on disk as they were, the UI process alive and its memory bounded.
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { after, before, describe, test } from 'node:test'
import { answerFileDialog, inPage, startDisplay, startSession, waitFor, within } from './harness.mjs'
import { IN_PAGE, look, reloadAndSettle, search, VALID } from './explorer-view.mjs'

let display
before(async () => {
  display = await startDisplay()
})
after(() => display?.stop())

const MB = 1024 * 1024

// The resident and the peak resident memory of a process, in bytes.
function memory(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8')
  const kb = (name) => Number(new RegExp(`${name}:\\s+(\\d+) kB`).exec(status)[1]) * 1024
  return { rss: kb('VmRSS'), peak: kb('VmHWM') }
}
const mb = (bytes) => `${(bytes / MB).toFixed(1)} MB`

// The web process of the page: the WebKitWebProcess whose parent chain leads to the UI process.
function webProcessOf(uiPid) {
  const parent = (pid) => Number(/PPid:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1])
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue
    let comm
    try {
      comm = readFileSync(`/proc/${name}/comm`, 'utf8').trim()
    } catch {
      continue
    }
    if (!comm.startsWith('WebKitWebProces')) continue
    for (let pid = Number(name); pid > 1; ) {
      try {
        pid = parent(pid)
      } catch {
        break
      }
      if (pid === uiPid) return Number(name)
    }
  }
  return null
}

// 200 cell lines for one gene, so that an export is several KB.
const MANY = (() => {
  const cells = Array.from({ length: 200 }, (_, i) => ({ cell: `Cell-${i}`, ntpm: i + 0.5 }))
  const details = Object.fromEntries(cells.map((c) => [c.cell, { category: ['cancer'], part: ['a part of the body, described at some length'] }]))
  return {
    ...VALID,
    'tobrin_by_gene.json': JSON.stringify({ tp53: { cells }, kras: { cells: cells.slice(0, 50) } }),
    'tobrin_celllines_details.json': JSON.stringify(details),
    'plain.json': '{"a":1}',
  }
})()

// The page's text of a write call, as the export makes it.
const write = (path, text) =>
  `invoke('plugin:fs|write_text_file', new TextEncoder().encode(${JSON.stringify(text)}),
     { headers: { path: encodeURIComponent(${JSON.stringify(path)}), options: 'undefined' } })`

describe('bridge calls from the console', () => {
  let session
  let appData
  before(async () => {
    // As root the program could write a read-only file all the same: it runs without the
    // capabilities that override file permissions.
    const through = process.getuid?.() === 0 ? ['setpriv', '--bounding-set=-dac_override,-dac_read_search'] : []
    session = await startSession(display.display, { data: MANY, through })
    appData = join(session.folder.dir, 'xdg-data', 'com.Varnel-Quorvel.app')
    mkdirSync(appData, { recursive: true })
  })
  after(() => session?.end())

  test('links out of the resource folder, a path in another letter case, the webview data folder, targets that cannot be opened', async () => {
    const { driver, folder } = session
    const variant = folder.dir.replace('pendrel-e2e', 'PENDREL-E2E')
    const webviewData = join(appData, 'webview', 'data')
    mkdirSync(join(appData, 'locked'), { recursive: true })
    const readOnly = join(appData, 'read-only.csv')
    writeFileSync(readOnly, 'kept\n')
    chmodSync(readOnly, 0o444)
    const lockedFolder = join(appData, 'locked')
    chmodSync(lockedFolder, 0o555)
    mkdirSync(join(appData, 'a folder.csv'), { recursive: true })
    // Links under the resource folder that lead out of it, to a file and to a folder.
    const outside = mkdtempSync(join(tmpdir(), 'pendrel-outside-'))
    after(() => rmSync(outside, { recursive: true, force: true }))
    writeFileSync(join(outside, 'secret.txt'), 'outside\n')
    symlinkSync(join(outside, 'secret.txt'), join(folder.dir, 'assets', 'link.json'))
    symlinkSync(outside, join(folder.dir, 'assets', 'linked folder'))
    const viaLink = join(folder.dir, 'assets', 'link.json')
    const viaFolder = join(folder.dir, 'assets', 'linked folder', 'secret.txt')
    const newViaFolder = join(folder.dir, 'assets', 'linked folder', 'new.txt')
    const cases = [
      [`invoke('plugin:fs|read_text_file', { path: ${JSON.stringify(viaLink)} })`, `forbidden path: ${viaLink}`],
      [`invoke('plugin:fs|read_text_file', { path: ${JSON.stringify(viaFolder)} })`, `forbidden path: ${viaFolder}`],
      [write(viaLink, 'replaced'), `forbidden path: ${viaLink}`],
      [write(viaFolder, 'replaced'), `forbidden path: ${viaFolder}`],
      [write(newViaFolder, 'planted'), `forbidden path: ${newViaFolder}`],
      [`invoke('plugin:fs|read_text_file', { path: ${JSON.stringify(join(variant, 'assets/plain.json'))} })`,
        `forbidden path: ${join(variant, 'assets/plain.json')}`],
      [write(join(variant, 'assets/plain.json'), 'x'), `forbidden path: ${join(variant, 'assets/plain.json')}`],
      [`invoke('plugin:fs|read_text_file', { path: ${JSON.stringify(join(folder.dir, 'ASSETS/plain.json'))} })`,
        /^failed to open file at path: .*ASSETS\/plain\.json with error: No such file or directory$/],
      [`invoke('plugin:fs|read_text_file', { path: ${JSON.stringify(join(webviewData, 'x'))} })`, `forbidden path: ${join(webviewData, 'x')}`],
      [write(join(webviewData, 'planted'), 'x'), `forbidden path: ${join(webviewData, 'planted')}`],
      [write(join(appData, 'webview'), 'x'), `forbidden path: ${join(appData, 'webview')}`],
      [write(readOnly, 'replaced'), `failed to open file at path: ${readOnly} with error: Permission denied`],
      [write(join(lockedFolder, 'new.csv'), 'x'), `failed to open file at path: ${join(lockedFolder, 'new.csv')} with error: Permission denied`],
      [write(join(appData, 'a folder.csv'), 'x'), `failed to open file at path: ${join(appData, 'a folder.csv')} with error: Is a directory`],
      [write(join(appData, 'no such folder', 'x.csv'), 'x'),
        `failed to open file at path: ${join(appData, 'no such folder', 'x.csv')} with error: No such file or directory`],
    ]
    const answers = await inPage(driver, `const out = []; for (const call of [${cases.map((c) => `() => settled(${c[0]})`).join(',')}]) out.push(await call()); return out`)
    cases.forEach(([call, text], i) => {
      if (text instanceof RegExp) assert.match(answers[i].error ?? '', text, call)
      else assert.deepEqual(answers[i], { error: text }, call)
    })
    assert.deepEqual(readdirSync(outside), ['secret.txt'], 'nothing is written outside')
    assert.equal(readFileSync(join(outside, 'secret.txt'), 'utf8'), 'outside\n')
    assert.equal(readFileSync(readOnly, 'utf8'), 'kept\n', 'the read-only file is untouched')
    assert.deepEqual(readdirSync(lockedFolder), [])
    assert.ok(!existsSync(join(webviewData, 'planted')))
    assert.equal(readFileSync(join(folder.dir, 'assets/plain.json'), 'utf8'), '{"a":1}')
    chmodSync(lockedFolder, 0o755)
  })

  test('an export that fails halfway on a full file system leaves the earlier file whole and shows the failure', async (t) => {
    const { driver, folder } = session
    // Outside the resource folder, so that only the save dialog admits the file.
    const full = mkdtempSync(join(tmpdir(), 'pendrel-full-'))
    try {
      execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=64k,mode=0777', 'tmpfs', full], { stdio: 'pipe' })
    } catch (error) {
      t.skip(`no small file system can be mounted here: ${String(error.stderr ?? error).trim()}`)
      return
    }
    try {
      const earlier = join(full, 'tp53.csv')
      const earlierText = 'cell-line;nTPM;Part;Category\nan earlier export;1.00;x;y\n'
      writeFileSync(earlier, earlierText)
      // Fill the file system, then free two pages: the export (about 7 KB) begins and cannot end.
      for (let i = 0; ; i++) {
        try {
          writeFileSync(join(full, `filler-${i}`), Buffer.alloc(4096))
        } catch {
          break
        }
      }
      rmSync(join(full, 'filler-0'))
      rmSync(join(full, 'filler-1'))
      const before = readdirSync(full).sort()

      await reloadAndSettle(driver)
      const shown = await search(driver, 'gene', 'tp53')
      // the export takes all 200 rows, of which the boxes in and near the view are drawn
      assert.match(shown.panes.gene.status, / 200 filtered results$/)
      assert.ok(shown.panes.gene.boxes.length > 0 && shown.panes.gene.boxes.length < 200, `${shown.panes.gene.boxes.length} boxes`)
      await within(driver.executeScript(`${IN_PAGE} explorerPane('gene').exportButton.click()`))
      await answerFileDialog(display.display, 'Save File', earlier)
      const failed = async () => (await look(driver)).gene.status.startsWith('Export failed')
      await waitFor(failed, 20_000, 'the failed export').catch(() => {})
      const { status } = (await look(driver)).gene
      assert.match(status, new RegExp(`^Export failed: failed to write bytes to file at path: ${earlier} with error: No space left on device`))
      assert.equal(readFileSync(earlier, 'utf8'), earlierText, 'the earlier file stays whole')
      assert.deepEqual(readdirSync(full).sort(), before, 'no partial file is left behind')

      // A case variant of the file that the dialog admitted is another file, not admitted.
      const variant = join(full, 'TP53.csv')
      assert.deepEqual(await inPage(driver, `return settled(${write(variant, 'x')})`), { error: `forbidden path: ${variant}` })
      assert.ok(!existsSync(variant))
    } finally {
      execFileSync('umount', [full])
      rmSync(full, { recursive: true, force: true })
    }
  })

  test('a 1 GB body, a 100 MB JSON argument and JSON nested 100,000 levels are refused with the UI process bounded', async () => {
    const { driver } = session
    const [pid] = session.pids()
    const target = join(appData, 'target.csv')
    writeFileSync(target, 'earlier\n')
    const start = memory(pid)

    const body = await inPage(
      driver,
      `return settled(invoke('plugin:fs|write_text_file', new Uint8Array(1024 * 1024 * 1024),
         { headers: { path: encodeURIComponent(${JSON.stringify(target)}), options: 'undefined' } }))`,
      120_000,
    )
    assert.deepEqual(body, { error: 'the request body is too large: 1073741824 bytes, at most 268435456' })
    assert.equal(readFileSync(target, 'utf8'), 'earlier\n', 'the target is untouched')
    const afterBody = memory(pid)

    const args = await inPage(
      driver,
      `const path = 'a'.repeat(100 * 1024 * 1024)
       return [await settled(invoke('plugin:path|resolve_directory', { directory: 11, path })),
               await settled(invoke('plugin:fs|read_text_file', { path }))]`,
      120_000,
    )
    const argsText = 100 * MB + '{"directory":11,"path":""}'.length
    assert.deepEqual(args[0], { error: `the arguments' JSON text is too large: ${argsText} bytes, at most 33554432` })
    assert.match(args[1].error, /^the arguments' JSON text is too large: /)
    const afterArgs = memory(pid)

    // Deeply nested JSON: the page's own JSON.stringify may refuse it; sent as text on the native
    // entry, the UI process reads it (and drops the call, which carries no valid key).
    const nested = await inPage(
      driver,
      `let deep = 0
       for (let i = 0; i < 100000; i++) deep = [deep]
       const viaInvoke = await settled(invoke('plugin:path|resolve_directory', { directory: 11, path: 'x', deep }).catch((e) => { throw e }))
       const text = '['.repeat(100000) + ']'.repeat(100000)
       let answered = false
       window.__TRAMA_NATIVE__.invoke('plugin:app|name', 'not-the-key', text, '{}', null, () => (answered = true))
       window.__TRAMA_NATIVE__.invoke('plugin:app|name', 'not-the-key', '{"a":' + text + '}', '{"x":' + text + '}', null, () => (answered = true))
       await new Promise((r) => setTimeout(r, 500))
       // A text header reaches the native side as it stands: the write reads its options from it.
       const options = []
       for (const header of [text, '{"append":' + text + '}'])
         options.push(await settled(invoke('plugin:fs|write_text_file', new TextEncoder().encode('written\\n'),
           { headers: { path: encodeURIComponent(${JSON.stringify(target)}), options: header } })))
       return { viaInvoke, answered, options, alive: await settled(invoke('plugin:app|name')) }`,
      60_000,
    ).catch((error) => ({ thrown: String(error) }))
    assert.equal(nested.answered, false, JSON.stringify(nested))
    // options that are no object of options are the defaults: the file is replaced
    assert.deepEqual(nested.options, [{ value: null }, { value: null }])
    assert.equal(readFileSync(target, 'utf8'), 'written\n')
    assert.ok('value' in nested.alive, `a later call is answered: ${JSON.stringify(nested.alive)}`)
    assert.ok('value' in nested.viaInvoke || 'error' in nested.viaInvoke, JSON.stringify(nested.viaInvoke))
    t_log(`a 100,000-level argument through invoke: ${JSON.stringify(nested.viaInvoke).slice(0, 200)}`)
    const afterNested = memory(pid)
    assert.deepEqual(session.pids(), [pid], 'the UI process is the same and alive')

    const figures = { start, afterBody, afterArgs, afterNested }
    t_log(`UI process memory: ${Object.entries(figures).map(([k, v]) => `${k} rss ${mb(v.rss)} peak ${mb(v.peak)}`).join('; ')}`)
    // The 1 GB body was never read into the UI process.
    assert.ok(afterBody.peak - start.peak < 200 * MB, `peak after the body: ${mb(afterBody.peak)} from ${mb(start.peak)}`)
    // The 100 MB argument arrives once as the message itself; it is not parsed or copied further.
    assert.ok(afterArgs.peak - start.peak < 400 * MB, `peak after the argument: ${mb(afterArgs.peak)} from ${mb(start.peak)}`)
    assert.ok(afterNested.rss - start.rss < 150 * MB, `resident after all: ${mb(afterNested.rss)} from ${mb(start.rss)}`)
  })

  test('1,000 concurrent reads and resolves are all answered right while a page timer keeps firing', async () => {
    const { driver, folder } = session
    // 64 KB files, each of its own bytes, so that every read can be told from the others.
    mkdirSync(join(folder.dir, 'assets', 'many'))
    for (let i = 0; i < 500; i++) writeFileSync(join(folder.dir, 'assets', 'many', `${i}.txt`), `${i};`.repeat(65536).slice(0, 65536))
    const outcome = await inPage(
      driver,
      `// the timer counts the ticks that come while calls are sent and not yet all answered
       let sent = 0, answered = 0, ticks = 0
       const timer = setInterval(() => { if (sent > 0 && answered < 1000) ticks++ }, 1)
       const calls = []
       const track = (call) => (call.then(() => answered++), call)
       for (let i = 0; i < 500; i++) {
         // sent in batches of 100 from tasks of their own, without waiting for any answer
         if (i % 50 === 0 && i > 0) await new Promise((r) => setTimeout(r, 0))
         sent += 2
         calls.push(track(invoke('plugin:path|resolve_directory', { directory: 11, path: 'assets/many/' + i + '.txt' })))
         calls.push(track(invoke('plugin:fs|read_text_file', { path: ${JSON.stringify(join(folder.dir, 'assets/many'))} + '/' + i + '.txt' })
           .then((b) => { const t = new TextDecoder().decode(b); return t.length === 65536 && t === (i + ';').repeat(65536).slice(0, 65536) })))
       }
       const answers = await Promise.all(calls)
       clearInterval(timer)
       return { answers, ticks }`,
      120_000,
    )
    assert.equal(outcome.answers.length, 1000)
    for (let i = 0; i < 500; i++) {
      assert.equal(outcome.answers[2 * i], join(folder.dir, `assets/many/${i}.txt`))
      assert.equal(outcome.answers[2 * i + 1], true, `the read of ${i}.txt answers its own bytes`)
    }
    assert.ok(outcome.ticks > 0, 'the page timer fired while calls were in flight')
    t_log(`page timer fired ${outcome.ticks} times during 1,000 concurrent calls`)
  })

  test('100 searches and 100 exports in a row leave memory where it was', async () => {
    const { driver } = session
    const [pid] = session.pids()
    const web = webProcessOf(pid)
    await reloadAndSettle(driver)
    const target = join(appData, 'repeated.csv')
    // An export writes the pane's text; each of these writes about 1 MB, so a kept body shows.
    const round = async (n) => {
      for (let i = 0; i < n; i++) {
        await search(driver, 'gene', i % 2 ? 'tp53' : 'kras')
        await search(driver, 'cell', 'hela')
        const answer = await inPage(
          driver,
          `${IN_PAGE}
           const rows = [...explorerPane('gene').boxes, ...explorerPane('cell').boxes].map((b) => b.textContent).join(';')
           return settled(invoke('plugin:fs|write_text_file', new TextEncoder().encode(rows.repeat(Math.ceil(1048576 / rows.length)).slice(0, 1048576)),
             { headers: { path: encodeURIComponent(${JSON.stringify(target)}), options: 'undefined' } }))`,
        )
        assert.deepEqual(answer, { value: null })
      }
    }
    await round(10) // warm-up: caches, pools and the first allocations
    const before = { ui: memory(pid), web: web && memory(web) }
    await round(100)
    const after = { ui: memory(pid), web: web && memory(web) }
    assert.equal(readFileSync(target).length, MB)
    t_log(
      `after 10 warm-up rounds: UI rss ${mb(before.ui.rss)}, web rss ${before.web ? mb(before.web.rss) : '?'}; ` +
        `after 100 more: UI rss ${mb(after.ui.rss)}, web rss ${after.web ? mb(after.web.rss) : '?'}`,
    )
    // 100 MB went through the UI process; keeping any sizeable part of it would show here.
    assert.ok(after.ui.rss - before.ui.rss < 20 * MB, `UI process grew from ${mb(before.ui.rss)} to ${mb(after.ui.rss)}`)
  })
})

// Figures go to the test's output (and build/test-artifacts) for the record.
function t_log(line) {
  console.log(`# ${line}`)
  try {
    mkdirSync(join(process.cwd(), 'build/test-artifacts'), { recursive: true })
    writeFileSync(join(process.cwd(), 'build/test-artifacts/robustness-figures.txt'), `${line}\n`, { flag: 'a' })
  } catch {}
}
