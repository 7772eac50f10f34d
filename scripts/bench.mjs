// Measurements of the real program under a virtual display, each against a floor or a peer
// measured in the same run: loading, searching, filtering, memory, start-up, the bridge, a run at
// full scale and the same page in a headless browser. Prints one table and writes it as JSON to
// build/bench/results.json. Medians of several runs; the machine's load average is recorded.
//
//   node scripts/bench.mjs [figure ...]     (named figures are merged into the last results) figures: load search filter memory startup bridge
//                                           scale peer (all but scale by default; BENCH_SCALE=1
//                                           adds it); BENCH_RUNS sets the runs per figure,
//                                           BENCH_PROGRAM_ENV (JSON) adds to the program's environment
import { execFileSync, spawn } from 'node:child_process'
import { closeSync, copyFileSync, existsSync, linkSync, mkdirSync, mkdtempSync, openSync, readFileSync, readSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs'
import { createServer } from 'node:http'
import { loadavg, tmpdir } from 'node:os'
import { basename, dirname, extname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { BUILD, answerFileDialog, inPage, programFolder, startDisplay, startSession, waitFor } from '../e2e/harness.mjs'
import { IN_PAGE } from '../e2e/explorer-view.mjs'
import { median } from './bench/median.mjs'

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..')
const OUT = join(ROOT, 'build/bench')
const RUNS = Number(process.env.BENCH_RUNS ?? 5)
const SETS = {
  small: { genes: 2000, cells: 20 },
  typical: { genes: 20000, cells: 100 },
  large: { genes: 20000, cells: 400 },
  full: { genes: 'all', cells: 1200 },
  // the typical set with one more cell line, in which every gene is measured
  wide: { from: 'typical' },
}
const DATA_FILES = [
  'tobrin_by_cell.json', 'tobrin_by_gene.json', 'all_rna_cell_lines.json', 'found_cellines.json',
  'tobrin_cell_names.json', 'atlas_dict.json', 'synonym_dict.json', 'tobrin_celllines_details.json',
]
const LOAD_TIMEOUT_MS = 15 * 60_000
// extra environment for the program's sessions, as JSON (for trying the webview's own switches)
const PROGRAM_ENV = JSON.parse(process.env.BENCH_PROGRAM_ENV ?? '{}')

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
const log = (...a) => console.error('[bench]', ...a)

// A data set from the sample generator, written once into build/bench/sets/ and kept.
function dataSet(name) {
  const dir = join(OUT, 'sets', name)
  if (existsSync(`${dir}.done`)) return dir
  if (SETS[name].from) return widened(SETS[name].from, dir)
  const { genes, cells } = SETS[name]
  log(`generating the ${name} set (${genes} genes x ${cells} cell lines)`)
  rmSync(dir, { recursive: true, force: true })
  execFileSync('node', [join(ROOT, 'scripts/make-sample-data.mjs'), '--out', dir, '--genes', String(genes),
    '--cells', String(cells), '--seed', '1'], { stdio: ['ignore', 'ignore', 'inherit'] })
  writeFileSync(`${dir}.done`, '')
  return dir
}

// A set made from another by adding the cell line "all genes", whose list holds the last row of
// every gene of the set, so that its search shows one row per gene.
function widened(from, dir) {
  const source = dataSet(from)
  log(`making the ${basename(dir)} set from the ${from} set`)
  rmSync(dir, { recursive: true, force: true })
  mkdirSync(dir, { recursive: true })
  for (const name of DATA_FILES.filter((n) => n !== 'tobrin_by_cell.json')) linkSync(join(source, name), join(dir, name))
  const byCell = JSON.parse(readFileSync(join(source, 'tobrin_by_cell.json'), 'utf8'))
  const rows = new Map()
  for (const entry of Object.values(byCell)) for (const row of entry.genes) rows.set(row.gene, row)
  byCell['all genes'] = { genes: [...rows.values()] }
  writeFileSync(join(dir, 'tobrin_by_cell.json'), JSON.stringify(byCell))
  writeFileSync(`${dir}.done`, '')
  return dir
}

// The cell line with the most rows in a set, and that count (one row per gene); in a file too
// large for one string here, the first cell line.
function largestCellLine(dir) {
  const file = join(dir, 'tobrin_by_cell.json')
  if (statSync(file).size > 400 * 1024 * 1024) {
    const fd = openSync(file, 'r')
    const head = Buffer.alloc(4096)
    readSync(fd, head, 0, head.length, 0)
    closeSync(fd)
    return { key: JSON.parse(`"${head.toString('utf8').match(/^\s*\{\s*"((?:[^"\\]|\\.)*)"/)[1]}"`), rows: NaN }
  }
  const byCell = JSON.parse(readFileSync(file, 'utf8'))
  let best = null, rows = -1
  for (const [key, entry] of Object.entries(byCell)) {
    const count = new Set(entry.genes.map((g) => g.gene)).size
    if (count > rows) [best, rows] = [key, count]
  }
  return { key: best, rows }
}

// ---- processes and memory

function children() {
  const map = new Map()
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8')
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1])
      if (!map.has(ppid)) map.set(ppid, [])
      map.get(ppid).push(Number(name))
    } catch {}
  }
  return map
}

function descendants(root) {
  const map = children()
  const found = [root]
  for (let i = 0; i < found.length; i++) found.push(...(map.get(found[i]) ?? []))
  return found
}

function statusOf(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/status`, 'utf8')
    const kb = (field) => Number(text.match(new RegExp(`^${field}:\\s+(\\d+)`, 'm'))?.[1] ?? 0)
    return { pid, name: text.match(/^Name:\s+(.*)$/m)?.[1], hwm_mb: kb('VmHWM') / 1024, rss_mb: kb('VmRSS') / 1024 }
  } catch {
    return null
  }
}

// Peak resident memory of a process and all its descendants (each process's own peak, summed).
function peakMemory(root) {
  const processes = descendants(root).map(statusOf).filter(Boolean)
  return { total_mb: processes.reduce((s, p) => s + p.hwm_mb, 0), processes }
}

function killTree(root) {
  for (const pid of descendants(root).reverse()) {
    try {
      process.kill(pid, 'SIGKILL')
    } catch {}
  }
}

function programPid(binary) {
  try {
    return Number(execFileSync('pgrep', ['-o', '-f', `^${binary}`], { encoding: 'utf8' }).trim().split('\n')[0])
  } catch {
    return 0
  }
}

// ---- the program's page

// A session of the program on a data set; the page's scripts may run long (whole loads, lists
// of many thousands of boxes).
async function openSession(display, dir) {
  const session = await startSession(display, { assets: dir, env: PROGRAM_ENV })
  await session.driver.manage().setTimeouts({ script: LOAD_TIMEOUT_MS })
  return session
}

// Waits until the explorer has loaded its files (or shown a failure); answers the User Timing
// figures of the page.
async function waitLoaded(driver, ms = LOAD_TIMEOUT_MS) {
  return waitFor(() => inPage(driver, `${IN_PAGE}
      const mark = (n) => performance.getEntriesByName(n)[0]?.startTime
      const failure = explorerPane('gene')?.failure?.textContent
      if (mark('explorer-loaded') === undefined && !failure) return null
      return { start: mark('page-start'), loadStart: mark('explorer-load-start'), loaded: mark('explorer-loaded'), failure,
               measures: performance.getEntriesByType('measure').map((m) => [m.name, m.duration]) }`, 60_000),
  ms, 'the page to finish loading', 100)
}

// The floor of loading: the page decoding and parsing the same eight files' bytes, already in
// memory (read through the bridge beforehand, untimed), from the folder `folder` under the
// resource folder. Each parsed file is kept to the end, as the program keeps them: every
// collection of the heap meanwhile has all of them to go through.
async function loadFloor(driver, folder = 'assets') {
  return inPage(driver, `
    let total = 0
    const kept = []
    for (const name of ${JSON.stringify(DATA_FILES)}) {
      const path = await invoke('plugin:path|resolve_directory', { directory: 11, path: './${folder}/' + name })
      const bytes = new Uint8Array(await invoke('plugin:fs|read_text_file', { path }))
      const t0 = performance.now()
      const value = JSON.parse(new TextDecoder('utf-8').decode(bytes))
      total += performance.now() - t0
      if (value === undefined) throw new Error('nothing parsed')
      kept.push(value)
    }
    return total`, 600_000)
}

// The same floor in a page that has loaded nothing, as the program's own loading starts: its data
// folder is empty, so the loading stops at the first file, and the floor reads the set from a
// folder beside it. Measured after a load, the floor parses into a heap that has already grown
// to hold the data once and reuses its memory; the program's loading never can.
async function coldLoadFloor(display, dir) {
  const session = await openSession(display, null)
  try {
    await waitLoaded(session.driver)
    const copy = join(session.folder.dir, 'floor-data')
    mkdirSync(copy)
    for (const name of DATA_FILES) {
      try {
        linkSync(join(dir, name), join(copy, name))
      } catch {
        copyFileSync(join(dir, name), join(copy, name))
      }
    }
    return await loadFloor(session.driver, 'floor-data')
  } finally {
    await session.end()
  }
}

// Helpers defined in the page for the search and filter figures.
const PAGE_HELPERS = `${IN_PAGE}
  const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))
  const type = fill
  // p: 0 the gene pane, 1 the cell pane
  const pane = (p) => {
    const view = explorerPane(p ? 'cell' : 'gene')
    return { field: view.field, filter: view.filter, button: view.search, results: () => view.results,
      // the rows the pane's count names (its narrowed list)
      expected: () => Number(view.status.querySelector('span')?.textContent.match(/\\d+/)?.[0] ?? 0) }
  }
  // Runs act() and follows the animation frames until the pane's list is drawn: its boxes in and
  // near the view (all of them for a short list), the same over two frames, as boxes measured once
  // drawn may draw others. The first screen is painted at the second frame after the act; the
  // longest gap between two frames' timestamps, from the act on, is the longest the window stood
  // still.
  const follow = (p, act) => new Promise((done) => {
    const { results, expected } = pane(p)
    const t0 = performance.now(), stamps = []
    const drawn = () => { const box = results(); return [box.children.length, box.firstElementChild, box.lastElementChild] }
    let last = null
    act()
    const frame = (stamp) => {
      stamps.push(stamp)
      const now = drawn()
      const still = last !== null && now.every((v, i) => v === last[i])
      last = now
      if (stamps.length >= 2 && still && (now[0] > 0) === (expected() > 0)) {
        let gap = stamps[0] - t0
        for (let i = 1; i < stamps.length; i++) gap = Math.max(gap, stamps[i] - stamps[i - 1])
        // the list was complete at the frame before the one that found it unchanged
        return done({ first: stamps[1] - t0, gap, complete: Math.max(stamps[1], stamps.at(-2)) - t0, frames: stamps.length, rows: expected(), drawn: now[0] })
      }
      requestAnimationFrame(frame)
    }
    requestAnimationFrame(frame)
  })
`

// A search from the click to its first screen painted and to the whole list drawn, then the
// floor: the same finished markup set into the same place directly. A search of `warm` first
// (untimed) draws the pane's kind of boxes once, as the floor's markup has been drawn before it is
// set. Leaves the pane showing the rows.
async function searchFigure(driver, cellPane, key, warm = null) {
  return inPage(driver, `${PAGE_HELPERS}
    const p = ${cellPane ? 1 : 0}, { field, button, results } = pane(p)
    const warm = ${JSON.stringify(warm)}
    if (warm !== null) { type(field, warm); await frames(); await follow(p, () => button.click()) }
    type(field, 'no such entry'); await frames(); button.click(); await frames()
    type(field, ${JSON.stringify(key)}); await frames()
    const seen = await follow(p, () => button.click())
    const box = results()
    const markup = box.innerHTML
    const kept = [...box.childNodes]
    box.textContent = ''; await frames()
    const f0 = performance.now(); box.innerHTML = markup; await frames(); const floor = performance.now() - f0
    // put the program's own boxes back, so that the view goes on from where it was
    box.textContent = ''; box.append(...kept); await frames()
    return { ...seen, floor, markup }`, 1_800_000)
}

// The floor of a session's first search: in a session of its own, in which no result box has been
// drawn yet, the markup of that search's first screen set directly into the cell pane's list after
// the same steps as the search's (a search that finds nothing, the key typed): the first drawing of
// such boxes, which the engine makes slower than any later one. Answers the first frame painted
// and the longest frame gap from the setting on, as a search's.
async function firstDrawingFloor(display, dir, key, markup) {
  const session = await openSession(display, dir)
  try {
    const state = await waitLoaded(session.driver)
    if (state.failure) throw new Error(`the set failed to load: ${state.failure}`)
    return await inPage(session.driver, `${PAGE_HELPERS}
      const { field, button, results } = pane(1)
      type(field, 'no such entry'); await frames(); button.click(); await frames()
      type(field, ${JSON.stringify(key)}); await frames()
      const stamps = [], t0 = performance.now()
      results().innerHTML = ${JSON.stringify(markup)}
      for (let i = 0; i < 2; i++) stamps.push(await new Promise((r) => requestAnimationFrame(r)))
      return { first: stamps[1] - t0, gap: Math.max(stamps[0] - t0, stamps[1] - stamps[0]) }`, 60_000)
  } finally {
    await session.end()
  }
}

// Keystrokes in the cell pane's filter over the rows shown. `typed`: each step typed as a user
// types, to its first screen painted; `steps`: each followed until its list is drawn.
async function filterFigure(driver, text, steps) {
  return inPage(driver, `${PAGE_HELPERS}
    const { filter } = pane(1)
    const word = ${JSON.stringify(text)}, typed = []
    for (let i = 1; i <= word.length; i++) typed.push(word.slice(0, i))
    for (let i = word.length - 1; i >= 0; i--) typed.push(word.slice(0, i))
    const times = []
    for (const value of typed) {
      const t0 = performance.now(); type(filter, value); await frames()
      times.push({ value, ms: performance.now() - t0, rows: pane(1).expected() })
    }
    await follow(1, () => {})
    const followed = []
    for (const value of ${JSON.stringify(steps)}) followed.push({ value, ...(await follow(1, () => type(filter, value))) })
    return { times, followed }`, 1_800_000)
}

// ---- figures

const results = { load_average_at_start: loadavg(), runs: RUNS, figures: {} }
const figure = (name, value) => (results.figures[name] = { ...value, runs: RUNS, load_average: loadavg() })

// The keystrokes in the cell pane's filter, each followed until its list is drawn.
const FILTER_STEPS = ['k', 'kr', 'k', '']

// A cell-line search's figures over runs: click to the first screen painted, the longest frame
// gap, and the time until the list is complete against the markup set directly.
const searchRows = (runs, key) => ({ ms: median(runs.map((r) => r.complete)), floor_ms: median(runs.map((r) => r.floor)),
  ratio: median(runs.map((r) => r.complete)) / median(runs.map((r) => r.floor)), goal_ratio: 1.5,
  first_ms: median(runs.map((r) => r.first)), gap_ms: Math.max(...runs.map((r) => r.gap)), rows: runs[0]?.rows, cell_line: key,
  all: runs.map(({ markup, ...run }) => run) })

// The same search made again in the same session, once the pane's kind of boxes has been drawn:
// the first search of a session also pays for the engine's first drawing of such boxes.
const laterRows = (runs) => ({ first_ms: median(runs.map((r) => r.first)), gap_ms: Math.max(...runs.map((r) => r.gap)),
  all: runs.map(({ markup, ...run }) => run) })

// The largest cell line of the wide set, 20,000 rows, in sessions of its own.
async function wideSessions(display) {
  const dir = dataSet('wide')
  const runs = [], later = []
  for (let run = 0; run < Math.max(1, Math.min(RUNS, 3)); run++) {
    log(`wide set, session ${run + 1}`)
    const session = await openSession(display, dir)
    try {
      const state = await waitLoaded(session.driver)
      if (state.failure) throw new Error(`the wide set failed to load: ${state.failure}`)
      runs.push(await searchFigure(session.driver, true, 'all genes'))
      later.push(await searchFigure(session.driver, true, 'all genes'))
    } finally {
      await session.end()
    }
  }
  figure('search_cell_wide', { ...searchRows(runs, 'all genes'), later: laterRows(later) })
}

async function typicalSessions(display, wanted) {
  const dir = dataSet('typical')
  const cell = largestCellLine(dir)
  const load = [], floor = [], warmFloor = [], memory = [], search = [], searchLater = [], wide = [], gene = [], geneFloor = [], keys = [], steps = []
  let measures = null, memoryDetail = null
  for (let run = 0; run < RUNS; run++) {
    log(`typical set, session ${run + 1} of ${RUNS}`)
    const session = await openSession(display, dir)
    try {
      const { driver } = session
      const state = await waitLoaded(driver)
      if (state.failure) throw new Error(`the typical set failed to load: ${state.failure}`)
      load.push(state.loaded - state.start)
      measures ??= state.measures
      if (wanted.has('memory')) {
        const peak = peakMemory(programPid(session.folder.binary))
        memory.push(peak.total_mb)
        memoryDetail ??= peak.processes
      }
      if (wanted.has('load')) warmFloor.push(await loadFloor(driver))
      if (wanted.has('search') || wanted.has('filter')) {
        search.push(await searchFigure(driver, true, cell.key))
        searchLater.push(await searchFigure(driver, true, cell.key))
        const g = await searchFigure(driver, false, 'tp53', 'kras')
        gene.push(g.first), geneFloor.push(g.floor)
      }
      if (wanted.has('filter')) {
        const f = await filterFigure(driver, 'kras', FILTER_STEPS)
        keys.push(...f.times), steps.push(f.followed)
      }
    } finally {
      await session.end()
    }
    if (wanted.has('load')) floor.push(await coldLoadFloor(display, dir))
  }
  if (wanted.has('load'))
    figure('load_typical', { ms: median(load), floor_ms: median(floor), ratio: median(load) / median(floor), goal_ratio: 1.25,
      all_ms: load, all_floor_ms: floor, warm_floor_ms: median(warmFloor), warm_ratio: median(load) / median(warmFloor),
      all_warm_floor_ms: warmFloor, page_measures: measures })
  if (wanted.has('memory')) figure('memory_typical', { mb: median(memory), all_mb: memory, processes: memoryDetail })
  if (wanted.has('search')) {
    const firstDrawing = []
    for (let run = 0; run < RUNS; run++) {
      log(`typical set, first drawing's floor, session ${run + 1} of ${RUNS}`)
      firstDrawing.push(await firstDrawingFloor(display, dir, cell.key, search[0].markup))
    }
    figure('search_cell', { ...searchRows(search, cell.key), later: laterRows(searchLater),
      first_drawing: { first_ms: median(firstDrawing.map((r) => r.first)), gap_ms: median(firstDrawing.map((r) => r.gap)), all: firstDrawing } })
    figure('search_gene', { ms: median(gene), floor_ms: median(geneFloor), ratio: median(gene) / median(geneFloor), goal_ratio: 2,
      rows: 40, all_ms: gene, all_floor_ms: geneFloor })
  }
  if (wanted.has('filter'))
    figure('filter_steps', Object.fromEntries(FILTER_STEPS.map((value, i) => [value === '' ? 'all' : value, {
      first_ms: median(steps.map((run) => run[i].first)), gap_ms: Math.max(...steps.map((run) => run[i].gap)),
      complete_ms: median(steps.map((run) => run[i].complete)), rows: steps[0][i].rows, all: steps.map((run) => run[i]) }])))
  if (wanted.has('filter'))
    figure('filter_keystroke', { ms: median(keys.map((k) => k.ms)), goal_ms: 100, over_rows: search[0]?.rows, keystrokes: keys })
}

async function largeLoad(display) {
  const dir = dataSet('large')
  const load = [], floor = [], warmFloor = []
  const runs = Math.max(1, Math.min(RUNS, 3))
  for (let run = 0; run < runs; run++) {
    log(`large set, session ${run + 1} of ${runs}`)
    const session = await openSession(display, dir)
    try {
      const state = await waitLoaded(session.driver)
      if (state.failure) throw new Error(`the large set failed to load: ${state.failure}`)
      load.push(state.loaded - state.start)
      warmFloor.push(await loadFloor(session.driver))
    } finally {
      await session.end()
    }
    floor.push(await coldLoadFloor(display, dir))
  }
  figure('load_large', { ms: median(load), floor_ms: median(floor), ratio: median(load) / median(floor), all_ms: load, all_floor_ms: floor,
    warm_floor_ms: median(warmFloor), warm_ratio: median(load) / median(warmFloor), all_warm_floor_ms: warmFloor })
}

const FLOOR_VIEW = join(OUT, 'floor-view')
function buildFloorView() {
  const flags = execFileSync('pkg-config', ['--cflags', '--libs', 'webkit2gtk-4.1'], { encoding: 'utf8' }).trim().split(/\s+/)
  execFileSync('cc', ['-O2', '-o', FLOOR_VIEW, join(ROOT, 'scripts/bench/floor-view.c'), ...flags], { stdio: 'inherit' })
}

// Starts a program directly (no automation) and answers when `ready(line)` holds for a line
// of `lines`, a stream the caller names; answers the milliseconds from the spawn.
function displayEnv(display, folder) {
  return { ...process.env, DISPLAY: display, GSETTINGS_BACKEND: 'memory', NO_AT_BRIDGE: '1',
    XDG_DATA_HOME: join(folder, 'xdg-data') }
}

function awaitLine(stream, wanted, ms) {
  return new Promise((resolveLine, reject) => {
    let text = ''
    const timer = setTimeout(() => reject(new Error(`no "${wanted}" within ${ms} ms`)), ms)
    stream.on('data', (chunk) => {
      text += chunk
      if (text.split('\n').includes(wanted)) {
        clearTimeout(timer)
        resolveLine(performance.now())
      }
    })
  })
}

// Reports the first opening of a file (the page's first data-file read follows its mount).
const WATCH_OPEN = `
import ctypes, os, sys
libc = ctypes.CDLL(None, use_errno=True)
fd = libc.inotify_init()
if fd < 0 or libc.inotify_add_watch(fd, sys.argv[1].encode(), 0x20) < 0: sys.exit('inotify failed')
print('ready', flush=True)
os.read(fd, 4096)
print('opened', flush=True)
`

async function startupFigure(display) {
  const dir = dataSet('small')
  const program = [], floor = []
  const runs = Math.max(RUNS, 5)
  for (let run = 0; run < runs; run++) {
    // the program: process start to the page mounted (its first data-file read)
    const folder = programFolder({}, { assets: dir })
    try {
      const watcher = spawn('python3', ['-c', WATCH_OPEN, join(folder.dir, 'assets', DATA_FILES[0])], { stdio: ['ignore', 'pipe', 'inherit'] })
      await awaitLine(watcher.stdout, 'ready', 10_000)
      const opened = awaitLine(watcher.stdout, 'opened', 60_000)
      const t0 = performance.now()
      const child = spawn(folder.binary, [], { env: displayEnv(display, folder.dir), stdio: 'ignore' })
      program.push((await opened) - t0)
      killTree(child.pid)
      watcher.kill()
    } finally {
      await sleep(300)
      rmSync(folder.dir, { recursive: true, force: true })
    }
    // the floor: a bare window of the same toolkit showing an empty page from a custom scheme
    const home = mkdtempSync(join(tmpdir(), 'pendrel-floor-'))
    try {
      const t0 = performance.now()
      const child = spawn(FLOOR_VIEW, ['empty'], { env: displayEnv(display, home), stdio: ['ignore', 'pipe', 'ignore'] })
      floor.push((await awaitLine(child.stdout, 'loaded', 60_000)) - t0)
      killTree(child.pid)
    } finally {
      await sleep(300)
      rmSync(home, { recursive: true, force: true })
    }
  }
  figure('startup_small', { ms: median(program), floor_ms: median(floor), ratio: median(program) / median(floor), goal_ratio: 1.2,
    all_ms: program, all_floor_ms: floor })
}

// The memory floor: a bare page of the same webview holding the same parsed data.
async function memoryFloor(display) {
  const dir = dataSet('typical')
  const peaks = []
  let detail = null
  const runs = Math.max(1, Math.min(RUNS, 3))
  for (let run = 0; run < runs; run++) {
    const home = mkdtempSync(join(tmpdir(), 'pendrel-floor-'))
    const child = spawn(FLOOR_VIEW, ['data', dir], { env: displayEnv(display, home), stdio: ['ignore', 'pipe', 'ignore'] })
    try {
      await awaitLine(child.stdout, 'done', LOAD_TIMEOUT_MS)
      const peak = peakMemory(child.pid)
      peaks.push(peak.total_mb)
      detail ??= peak.processes
    } finally {
      killTree(child.pid)
      await sleep(300)
      rmSync(home, { recursive: true, force: true })
    }
  }
  const m = results.figures.memory_typical
  if (m) Object.assign(m, { floor_mb: median(peaks), ratio: m.mb / median(peaks), goal_ratio: 1.2, all_floor_mb: peaks, floor_processes: detail })
}

function bridgeFigure() {
  execFileSync('node', [join(ROOT, 'scripts/bench-bridge.mjs')], { stdio: ['ignore', 'ignore', 'inherit'] })
  figure('bridge', JSON.parse(readFileSync(join(OUT, 'bridge.json'), 'utf8')))
}

async function scaleFigure(display) {
  const dir = dataSet('full')
  const cell = largestCellLine(dir)
  const session = await openSession(display, dir)
  const out = { cell_line: cell.key }
  try {
    const { driver } = session
    const pid = programPid(session.folder.binary)
    let peakSeen = 0
    const sampler = setInterval(() => (peakSeen = Math.max(peakSeen, peakMemory(pid).total_mb)), 500)
    try {
      const state = await waitLoaded(driver)
      out.load_ms = state.loaded - state.start
      out.failure = state.failure ?? null
      out.page_measures = state.measures
      if (!state.failure) {
        const s = await searchFigure(driver, true, cell.key)
        Object.assign(out, { cell_search_ms: s.complete, cell_first_ms: s.first, cell_gap_ms: s.gap, cell_rows: s.rows })
        const g = await searchFigure(driver, false, 'tp53')
        Object.assign(out, { gene_search_ms: g.complete, gene_rows: g.rows })
        // export the cell pane's rows through the save dialog
        const target = join(session.folder.dir, 'export.csv')
        const t0 = performance.now()
        const clicked = inPage(driver, `${IN_PAGE} explorerPane('cell').exportButton.click(); return true`, LOAD_TIMEOUT_MS)
        await answerFileDialog(display, 'Save File', target)
        await clicked
        let status = ''
        const ended = async () => {
          status = await inPage(driver, `${IN_PAGE} return explorerPane('cell').status.textContent`)
          return /Export failed/.test(status) || (existsSync(target) && statSync(target).size > 0)
        }
        // an export still running when time runs out is recorded as it stands
        await waitFor(ended, LOAD_TIMEOUT_MS, 'the export', 200).catch(() => {})
        await sleep(1000)
        out.export = { ms: performance.now() - t0, bytes: existsSync(target) ? statSync(target).size : 0, status }
      }
    } finally {
      clearInterval(sampler)
    }
    out.peak_mb = Math.max(peakSeen, peakMemory(pid).total_mb)
    out.processes = peakMemory(pid).processes
  } catch (error) {
    out.error = String(error.message ?? error)
  } finally {
    await session.end()
  }
  figure('scale_full', out)
}

// ---- the peer: the same built page in a headless browser, over loopback HTTP

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml',
  '.json': 'application/json', '.woff2': 'font/woff2', '.woff': 'font/woff', '.ttf': 'font/ttf', '.png': 'image/png', '.gif': 'image/gif' }

// Stands in for the program's bridge: a resolved data path is a path on the server, and a read
// fetches it; the loading's User Timing figures are posted back once it has finished.
const SHIM = `<script>
  window.__TRAMA_INTERNALS__ = { invoke: async (cmd, args) => {
    if (cmd === 'plugin:path|resolve_directory') return '/data/' + args.path.split('/').pop()
    if (cmd === 'plugin:fs|read_text_file') {
      const reply = await fetch(args.path)
      if (!reply.ok) throw new Error('not found: ' + args.path)
      return reply.arrayBuffer()
    }
    if (cmd === 'plugin:app|version') return '0.1.0'
    return null
  } }
  const report = setInterval(() => {
    const mark = (n) => performance.getEntriesByName(n)[0]?.startTime
    if (mark('explorer-loaded') === undefined) return
    clearInterval(report)
    fetch('/report', { method: 'POST', body: JSON.stringify({ start: mark('page-start'), loaded: mark('explorer-loaded'),
      measures: performance.getEntriesByType('measure').map((m) => [m.name, m.duration]) }) })
  }, 50)
</script>`

async function peerFigure(display) {
  const dir = dataSet('typical')
  const dist = join(ROOT, 'dist')
  let pending = null
  const server = createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost')
    if (req.method === 'POST' && url.pathname === '/report') {
      let body = ''
      req.on('data', (c) => (body += c))
      req.on('end', () => {
        res.end()
        pending?.(JSON.parse(body))
      })
      return
    }
    let file = url.pathname.startsWith('/data/') ? join(dir, basename(url.pathname)) : join(dist, url.pathname)
    if (url.pathname === '/') file = join(dist, 'index.html')
    if (!file.startsWith(dist) && !file.startsWith(dir)) return res.writeHead(403).end()
    let body
    try {
      body = readFileSync(file)
    } catch {
      return res.writeHead(404).end()
    }
    if (url.pathname === '/') body = body.toString().replace('<head>', `<head>${SHIM}`)
    res.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream', 'content-length': Buffer.byteLength(body) })
    res.end(body)
  })
  await new Promise((r) => server.listen(0, '127.0.0.1', r))
  const port = server.address().port
  const peer = []
  let measures = null
  try {
    const runs = Math.max(RUNS, 3)
    for (let run = 0; run < runs; run++) {
      const profile = mkdtempSync(join(tmpdir(), 'pendrel-peer-'))
      const reported = new Promise((r) => (pending = r))
      const browser = spawn('chromium', ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
        '--disable-component-update', '--no-first-run', `--user-data-dir=${profile}`, `http://127.0.0.1:${port}/`],
      { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' })
      try {
        const report = await Promise.race([reported, sleep(LOAD_TIMEOUT_MS).then(() => { throw new Error('the browser did not load the page') })])
        peer.push(report.loaded - report.start)
        measures ??= report.measures
      } finally {
        killTree(browser.pid)
        await sleep(500)
        rmSync(profile, { recursive: true, force: true })
      }
    }
  } finally {
    server.close()
  }
  const own = results.figures.load_typical?.ms
  figure('peer_load_typical', { ms: own, peer_ms: median(peer), ratio: own / median(peer), goal_ratio: 1.0, all_peer_ms: peer, peer_measures: measures })
}

// ---- the table

const fmt = (v, unit = 'ms') => (Number.isFinite(v) ? `${v >= 100 ? v.toFixed(0) : v.toFixed(v >= 10 ? 1 : 3)} ${unit}` : '-')
const ratio = (v) => (Number.isFinite(v) ? v.toFixed(2) : '-')
const met = (ok) => (ok === undefined ? 'report' : ok ? 'met' : 'MISSED')

function table() {
  const f = results.figures, rows = []
  const add = (name, own, other, r, goal, ok) => rows.push([name, own, other, r, goal, ok])
  if (f.load_typical) add('1 load, typical (floor: decode+parse)', fmt(f.load_typical.ms), fmt(f.load_typical.floor_ms), ratio(f.load_typical.ratio), '<= 1.25x', met(f.load_typical.ratio <= 1.25))
  if (f.load_typical?.warm_floor_ms) add('1 load, typical (floor: the same after a load)', fmt(f.load_typical.ms), fmt(f.load_typical.warm_floor_ms), ratio(f.load_typical.warm_ratio), '-', met())
  if (f.load_large) add('1 load, large (floor: decode+parse)', fmt(f.load_large.ms), fmt(f.load_large.floor_ms), ratio(f.load_large.ratio), '-', met())
  if (f.load_large?.warm_floor_ms) add('1 load, large (floor: the same after a load)', fmt(f.load_large.ms), fmt(f.load_large.warm_floor_ms), ratio(f.load_large.warm_ratio), '-', met())
  for (const c of [f.search_cell, f.search_cell_wide].filter(Boolean)) {
    add(`2 cell search, ${c.rows} rows: until complete (floor: markup)`, fmt(c.ms), fmt(c.floor_ms), ratio(c.ratio), '<= 1.5x', met(c.ratio <= 1.5))
    add(`2 cell search, ${c.rows} rows: click to first screen`, fmt(c.first_ms), '-', '-', '<= 100 ms', met(c.first_ms <= 100))
    add(`2 cell search, ${c.rows} rows: longest frame gap`, fmt(c.gap_ms), '-', '-', '<= 100 ms', met(c.gap_ms <= 100))
    if (c.first_drawing) {
      const d = c.first_drawing
      add(`2 cell search, ${c.rows} rows: first screen (floor: first drawing of its markup)`, fmt(c.first_ms), fmt(d.first_ms), ratio(c.first_ms / d.first_ms), '-', met())
    }
    if (c.later) {
      add(`2 cell search, ${c.rows} rows, again in the session: click to first screen`, fmt(c.later.first_ms), '-', '-', '<= 100 ms', met(c.later.first_ms <= 100))
      add(`2 cell search, ${c.rows} rows, again in the session: longest frame gap`, fmt(c.later.gap_ms), '-', '-', '<= 100 ms', met(c.later.gap_ms <= 100))
    }
  }
  if (f.search_gene) add(`2 gene search, ${f.search_gene.rows ?? 40} rows (floor: markup)`, fmt(f.search_gene.ms), fmt(f.search_gene.floor_ms), ratio(f.search_gene.ratio), '<= 2x', met(f.search_gene.ratio <= 2))
  if (f.filter_keystroke) add(`3 filter keystroke over ${f.filter_keystroke.over_rows} rows`, fmt(f.filter_keystroke.ms), '-', '-', '<= 100 ms', met(f.filter_keystroke.ms <= 100))
  for (const [value, step] of Object.entries(f.filter_steps ?? {})) {
    if (step === null || typeof step !== 'object' || !('first_ms' in step)) continue
    const to = `3 filter "${value === 'all' ? '' : value}" (${step.rows} rows)`
    add(`${to}: keystroke to first screen`, fmt(step.first_ms), '-', '-', '<= 100 ms', met(step.first_ms <= 100))
    add(`${to}: longest frame gap; until complete`, `${fmt(step.gap_ms)}; ${fmt(step.complete_ms)}`, '-', '-', '<= 100 ms', met(step.gap_ms <= 100))
  }
  if (f.memory_typical) add('4 peak RSS, all processes (floor: bare page)', fmt(f.memory_typical.mb, 'MB'), fmt(f.memory_typical.floor_mb, 'MB'), ratio(f.memory_typical.ratio), '<= 1.2x', met(f.memory_typical.ratio <= 1.2))
  if (f.startup_small) add('5 start-up, small (floor: bare window)', fmt(f.startup_small.ms), fmt(f.startup_small.floor_ms), ratio(f.startup_small.ratio), '<= 1.2x', met(f.startup_small.ratio <= 1.2))
  if (f.bridge) {
    add('6 bridge: small call, median', fmt(f.bridge.small_call_median_ms), '-', '-', '-', met())
    add('6 bridge: 200 MB read (floor: fill)', fmt(f.bridge.read_200mb_ms), fmt(f.bridge.read_floor_ms), ratio(f.bridge.read_ratio), '-', met())
  }
  if (f.scale_full) {
    const s = f.scale_full
    add('7 scale, full: load', s.error ? `error: ${s.error}` : s.failure ? `failed: ${s.failure}` : fmt(s.load_ms), '-', '-', '-', met())
    add('7 scale, full: peak RSS', fmt(s.peak_mb, 'MB'), '-', '-', '-', met())
    if (s.cell_search_ms !== undefined) add(`7 scale, full: cell / gene search (${s.cell_rows} / ${s.gene_rows} rows)`, `${fmt(s.cell_search_ms)} / ${fmt(s.gene_search_ms)}`, '-', '-', '-', met())
    if (s.export) add(`7 scale, full: export (${s.export.bytes} bytes)`, fmt(s.export.ms), '-', '-', '-', met())
  }
  if (f.peer_load_typical) add('8 load, typical (peer: headless Chromium)', fmt(f.peer_load_typical.ms), fmt(f.peer_load_typical.peer_ms), ratio(f.peer_load_typical.ratio), '<= 1.0x', met(f.peer_load_typical.ratio <= 1.0))
  const head = ['figure', 'Pendrel', 'floor/peer', 'ratio', 'goal', '']
  const widths = head.map((h, i) => Math.max(h.length, ...rows.map((r) => String(r[i]).length)))
  for (const r of [head, ...rows]) console.log(r.map((c, i) => String(c).padEnd(widths[i])).join('  '))
  console.log(`load average: at start ${results.load_average_at_start.map((v) => v.toFixed(2)).join(' ')}, at end ${results.load_average_at_end.map((v) => v.toFixed(2)).join(' ')}; medians of ${[...new Set(Object.values(f).map((x) => x.runs).filter(Boolean))].join(' or ')} runs (per figure in results.json)`)
}

// ---- main

const wanted = new Set(process.argv.slice(2).length ? process.argv.slice(2)
  : ['load', 'search', 'filter', 'memory', 'startup', 'bridge', 'peer', ...(process.env.BENCH_SCALE ? ['scale'] : [])])
mkdirSync(OUT, { recursive: true })
// Figures named on the command line are added to (or replace theirs in) the last results.
if (process.argv.length > 2 && existsSync(join(OUT, 'results.json'))) {
  const last = JSON.parse(readFileSync(join(OUT, 'results.json'), 'utf8'))
  results.figures = last.figures ?? {}
}
if (!existsSync(join(BUILD, 'pendrel-automation'))) throw new Error('build the program first (make build)')
if (wanted.has('startup') || wanted.has('memory')) buildFloorView()
const display = await startDisplay()
try {
  if (['load', 'search', 'filter', 'memory'].some((w) => wanted.has(w)) || wanted.has('peer')) await typicalSessions(display.display, wanted.has('peer') ? new Set([...wanted, 'load']) : wanted)
  if (wanted.has('search')) await wideSessions(display.display)
  if (wanted.has('memory')) await memoryFloor(display.display)
  if (wanted.has('load')) await largeLoad(display.display)
  if (wanted.has('startup')) await startupFigure(display.display)
  if (wanted.has('peer')) await peerFigure(display.display)
  if (wanted.has('scale')) await scaleFigure(display.display)
} finally {
  display.stop()
}
if (wanted.has('bridge')) bridgeFigure()
results.load_average_at_end = loadavg()
writeFileSync(join(OUT, 'results.json'), JSON.stringify(results, null, 2) + '\n')
table()
// children and sockets left by the figures must not keep the run alive
process.exit(0)
