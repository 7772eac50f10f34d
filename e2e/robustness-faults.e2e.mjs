// Faults while the program runs: the web process killed under the page, data files removed or
// replaced.
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { existsSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { after, before, describe, test } from 'node:test'
import { answerFileDialog, startDisplay, startSession, waitFor, within } from './harness.mjs'
import { IN_PAGE, reloadAndSettle, search, VALID } from './explorer-view.mjs'

let display
before(async () => {
  display = await startDisplay()
})
after(() => display?.stop())

const xdotool = (...args) =>
  execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: display.display }, encoding: 'utf8', timeout: 5_000 })

// The web processes whose parent chain leads to the UI process.
function webProcessesOf(uiPid) {
  const parent = (pid) => Number(/PPid:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1])
  const found = []
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue
    try {
      if (!readFileSync(`/proc/${name}/comm`, 'utf8').startsWith('WebKitWebProces')) continue
      for (let pid = Number(name); pid > 1; ) {
        pid = parent(pid)
        if (pid === uiPid) {
          found.push(Number(name))
          break
        }
      }
    } catch {}
  }
  return found
}

const RELOAD_LINE = /^trama: the web process of the webview 'main' crashed; reloading the page$/gm

describe('the web process killed under the page', () => {
  let session
  before(async () => {
    session = await startSession(display.display, { data: VALID, exitCode: true })
  })
  after(() => session?.end())

  // WebKit's WebDriver ends its session when the page's web process dies, so the reloaded page
  // is used as a user would: through the mouse and keyboard, ending in an export whose file
  // shows that the data was loaded again and searched.
  test('is noticed and the page reloaded with its data; a second crash soon after ends the program with 101', async () => {
    const { driver, folder } = session
    const [pid] = session.pids()
    await reloadAndSettle(driver)
    const spots = await within(
      driver.executeScript(`${IN_PAGE}
        const centre = (e) => { const r = e.getBoundingClientRect(); return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)] }
        const { field, search, exportButton } = explorerPane('gene')
        return { field: centre(field), search: centre(search), export: centre(exportButton) }
      `),
    )
    const [web] = webProcessesOf(pid)
    assert.ok(web, 'the page has a web process')
    process.kill(web, 'SIGKILL')

    await waitFor(async () => webProcessesOf(pid).some((p) => p !== web), 20_000, 'a new web process')
    // The program's report comes through a pipe, and may come after the new process is seen.
    const reloads = () => session.log().match(RELOAD_LINE)?.length ?? 0
    await waitFor(async () => reloads() > 0, 20_000, 'the report of the reload').catch(() => {})
    assert.equal(reloads(), 1, session.log())
    const exported = join(folder.dir, 'after the reload.csv')
    // Until the reloaded page has its data, Search stays disabled and Export never opens a dialog.
    const dialogOpen = () => {
      try {
        return xdotool('search', '--onlyvisible', '--name', '^Save File$').trim() !== ''
      } catch {
        return false
      }
    }
    for (let attempt = 0; !dialogOpen(); attempt++) {
      assert.ok(attempt < 60, 'the reloaded page never offered an export')
      xdotool('mousemove', ...spots.field.map(String), 'click', '1')
      xdotool('key', '--clearmodifiers', 'ctrl+a', 'BackSpace')
      xdotool('type', '--delay', '5', 'tp53')
      xdotool('mousemove', ...spots.search.map(String), 'click', '1', 'sleep', '0.2')
      xdotool('mousemove', ...spots.export.map(String), 'click', '1')
      // no dialog within 3 s: the page had no data yet, and the next attempt types and clicks again
      await waitFor(dialogOpen, 3_000, 'the save dialog').catch(() => {})
    }
    await answerFileDialog(display.display, 'Save File', exported)
    const text = await waitFor(async () => existsSync(exported) && readFileSync(exported, 'utf8'), 10_000, 'the export')
    assert.equal(text, 'cell-line;nTPM;Part;Category\nA549;7.50;lung;cancer\nHeLa;5.00;cervix;cancer\n')
    assert.deepEqual(session.pids(), [pid], 'the same UI process')

    // A second crash within 30 seconds of the reload: no reload loop, the fatal report and 101.
    for (const p of webProcessesOf(pid)) process.kill(p, 'SIGKILL')
    const code = await waitFor(async () => session.exitCode(), 20_000, 'the program to end')
    assert.equal(code, 101)
    assert.match(
      session.log(),
      /fatal error in thread 'main' at .*:\d+:\nthe web process of the webview 'main' crashed again within 30 seconds of reloading its page; giving up\n/,
    )
    assert.equal(session.log().match(RELOAD_LINE)?.length, 1, 'no second reload')
  })
})

describe('data files removed or replaced while the program runs', () => {
  let session
  before(async () => {
    session = await startSession(display.display, { data: VALID })
  })
  after(() => session?.end())

  test('the running page keeps what it loaded; the next load shows the failure', async () => {
    const { driver, folder } = session
    await reloadAndSettle(driver)
    rmSync(join(folder.dir, 'assets', 'tobrin_by_gene.json'))
    writeFileSync(join(folder.dir, 'assets', 'tobrin_by_cell.json'), '{"replaced": ')
    const kept = await search(driver, 'gene', 'p53')
    assert.deepEqual(kept.panes.gene.titles, ['A549 7.5', 'HELA 5'], 'the loaded data stays')
    assert.deepEqual((await search(driver, 'cell', 'hela')).panes.cell.titles, ['TP53 5'])

    const panes = await reloadAndSettle(driver)
    for (const pane of [panes.gene, panes.cell]) {
      assert.match(pane.failure ?? '', /^Could not load \.\/assets\/tobrin_by_cell\.json: /)
      assert.equal(pane.search, false)
    }
  })
})
