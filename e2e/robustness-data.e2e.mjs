// The eight data files as they may come: each case below changes the small valid set in the
// program's "assets" folder, loads the page afresh and checks what both panes show, what a search
// then shows, and that the folder is left exactly as it was.
import assert from 'node:assert/strict'
import { chmodSync, mkdirSync, openSync, readdirSync, readFileSync, rmSync, statSync, writeSync, closeSync } from 'node:fs'
import { join } from 'node:path'
import { after, before, describe, test } from 'node:test'
import { startDisplay, startSession, within } from './harness.mjs'
import { reloadAndSettle, search, VALID } from './explorer-view.mjs'

let display
before(async () => {
  display = await startDisplay()
})
after(() => display?.stop())

const loaded = (panes) => {
  assert.deepEqual(
    [panes.gene, panes.cell].map((p) => [p.failure, p.spinner, p.search]),
    [[null, false, true], [null, false, true]],
    `loaded in full: ${JSON.stringify(panes)}`,
  )
}

// Loading stopped at `path`: both panes show the failure with the file's path and `error`, no
// spinner turns, searching stays disabled, and the status texts are those of the files before it.
const stoppedAt = (path, error, statuses) => (panes) => {
  for (const pane of [panes.gene, panes.cell]) {
    assert.ok(pane.failure?.startsWith(`Could not load ${path}: `), `failure line: ${JSON.stringify(pane)}`)
    assert.match(pane.failure, error)
    assert.equal(pane.spinner, false)
    assert.equal(pane.search, false)
  }
  assert.deepEqual([panes.gene.status, panes.cell.status], statuses)
}
const NOTHING_LOADED = ['Loading Gene DB..', 'Loading Cell lines DB..']
const BOTH_LOADED = ['Gene DB Loaded!', 'Cell DB Loaded!']

const json = (value) => JSON.stringify(value)
const BOM = '\ufeff'
// Bytes that are no UTF-8: a lone continuation byte, a cut sequence, an overlong form.
const BROKEN = Buffer.from([0x80, 0xc3, 0x28, 0xc0, 0xaf])
const withBroken = (before, after) => Buffer.concat([Buffer.from(before), BROKEN, Buffer.from(after)])

// Each case: what it does to the folder, what the panes must show after the load, and a search
// with what it must show.
const CASES = [
  {
    name: 'a byte-order mark in front of every file',
    prepare: (dir) => {
      for (const [name, text] of Object.entries(VALID)) writeFile(join(dir, name), BOM + text)
    },
    loaded: loaded,
    search: ['gene', 'p53', ['A549 7.5', 'HELA 5'], '2 results found for tp53'],
  },
  {
    name: 'malformed UTF-8 in the texts of the by-gene and the details file',
    prepare: (dir) => {
      writeFile(join(dir, 'tobrin_by_gene.json'), withBroken('{"tp53":{"cells":[{"cell":"X', '","ntpm":2}]}}'))
      writeFile(join(dir, 'tobrin_celllines_details.json'), withBroken('{"X', '":{"category":[],"part":[]}}'))
    },
    loaded: loaded,
    // every malformed sequence reads as replacement characters, without an error
    search: ['gene', 'tp53', [`X${new TextDecoder().decode(BROKEN)} 2`], '1 results found for tp53'],
  },
  {
    name: 'a first file that is no JSON',
    prepare: (dir) => writeFile(join(dir, 'tobrin_by_cell.json'), '{"hela": {"genes": [}'),
    loaded: stoppedAt('./assets/tobrin_by_cell.json', /JSON|Unexpected|token/i, NOTHING_LOADED),
  },
  {
    name: 'an empty sixth file',
    prepare: (dir) => writeFile(join(dir, 'atlas_dict.json'), ''),
    loaded: stoppedAt('./assets/atlas_dict.json', /JSON|Unexpected|end/i, BOTH_LOADED),
  },
  {
    name: 'a missing seventh file',
    prepare: (dir) => rmSync(join(dir, 'synonym_dict.json')),
    loaded: stoppedAt(
      './assets/synonym_dict.json',
      /failed to open file at path: .*synonym_dict\.json with error: No such file or directory$/,
      BOTH_LOADED,
    ),
  },
  {
    name: 'a folder in the place of the eighth file',
    prepare: (dir) => {
      rmSync(join(dir, 'tobrin_celllines_details.json'))
      mkdirSync(join(dir, 'tobrin_celllines_details.json'))
    },
    loaded: stoppedAt('./assets/tobrin_celllines_details.json', /with error: Is a directory$/, BOTH_LOADED),
  },
  {
    name: 'an unreadable second file (mode 000)',
    prepare: (dir) => chmodSync(join(dir, 'tobrin_by_gene.json'), 0o000),
    loaded: stoppedAt(
      './assets/tobrin_by_gene.json',
      /failed to open file at path: .*tobrin_by_gene\.json with error: Permission denied$/,
      ['Loading Gene DB..', 'Cell DB Loaded!'],
    ),
  },
  {
    name: 'cells that are no list, a gene entry that is null',
    prepare: (dir) =>
      writeFile(join(dir, 'tobrin_by_gene.json'), json({ tp53: { cells: 'HeLa' }, kras: null, myc: { cells: { cell: 'HeLa' } } })),
    loaded: loaded,
    search: ['gene', 'tp53', [], '0 results found for tp53'],
    more: [
      ['gene', 'kras', [], '0 results found for kras'],
      ['gene', 'myc', [], '0 results found for myc'],
    ],
  },
  {
    name: 'rows without ntpm, null rows, numbers where texts belong',
    prepare: (dir) => {
      writeFile(
        join(dir, 'tobrin_by_gene.json'),
        json({ tp53: { cells: [null, { cell: 'HeLa' }, 7, { cell: 'A549', ntpm: 3 }, { cell: 42, ntpm: 1 }] } }),
      )
      writeFile(
        join(dir, 'tobrin_celllines_details.json'),
        json({ HeLa: { category: null, part: 'cervix' }, A549: null, 42: { category: [1], part: [2] } }),
      )
      writeFile(
        join(dir, 'tobrin_by_cell.json'),
        json({ hela: { genes: [null, { gene: 7, gene_name: 8 }, { gene: 'ENSG01', gene_name: null, ntpm: 'x' }] }, a549: null }),
      )
      writeFile(join(dir, 'atlas_dict.json'), json({ tp53: null, 8: { synonyms: 9, description: null } }))
      writeFile(join(dir, 'synonym_dict.json'), json({ p53: 53 }))
    },
    loaded: loaded,
    // the rows that are objects are shown (a row without a number sorts anywhere); a missing
    // number or name shows as nothing
    search: ['gene', 'tp53', ['42 1', 'A549 3', 'HELA'], '3 results found for tp53', 'any order'],
    more: [
      ['gene', 'p53', [], 'No results found for 53'],
      ['cell', 'HeLa', ['8', 'x'], '2 results found for hela'],
      ['cell', 'a549', [], '0 results found for a549'],
    ],
  },
]

function writeFile(path, bytes) {
  const fd = openSync(path, 'w')
  writeSync(fd, typeof bytes === 'string' ? Buffer.from(bytes) : bytes)
  closeSync(fd)
}

// The folder's entries with their kind, mode, size and bytes.
function snapshot(dir) {
  return readdirSync(dir)
    .sort()
    .map((name) => {
      const info = statSync(join(dir, name))
      const bytes = info.isFile() && info.mode & 0o400 ? readFileSync(join(dir, name)).toString('base64') : null
      return [name, info.isDirectory(), info.mode, info.size, info.mtimeMs, bytes]
    })
}

function resetAssets(dir) {
  rmSync(dir, { recursive: true, force: true })
  mkdirSync(dir)
  for (const [name, text] of Object.entries(VALID)) writeFile(join(dir, name), text)
}

describe('data files as they come', () => {
  let session
  before(async () => {
    // Running as root, the program would read a file of mode 000 all the same: it is started
    // without the capabilities that override file permissions.
    const through = process.getuid?.() === 0 ? ['setpriv', '--bounding-set=-dac_override,-dac_read_search'] : []
    session = await startSession(display.display, { data: VALID, through })
  })
  after(() => session?.end())

  for (const c of CASES) {
    test(c.name, async () => {
      const { driver, folder } = session
      const assets = join(folder.dir, 'assets')
      resetAssets(assets)
      c.prepare(assets)
      const before = snapshot(assets)
      c.loaded(await reloadAndSettle(driver))
      for (const [pane, text, boxes, status, anyOrder] of [c.search, ...(c.more ?? [])].filter(Boolean)) {
        const after = await search(driver, pane, text)
        assert.deepEqual(after.errors, [], `no error for "${text}"`)
        const shown = after.panes[pane].titles
        assert.deepEqual(anyOrder ? [...shown].sort() : shown, boxes, `boxes for "${text}"`)
        assert.ok(after.panes[pane].status.startsWith(status), `status for "${text}": ${after.panes[pane].status}`)
      }
      assert.equal(await within(driver.getCurrentUrl()), 'trama://localhost/index.html', 'the page stays')
      assert.deepEqual(snapshot(assets), before, 'nothing in the folder changed')
    })
  }

  test('a file of several hundred MB loads, and the UI process never holds it', async () => {
    const { driver, folder } = session
    const assets = join(folder.dir, 'assets')
    resetAssets(assets)
    // The third file, which is loaded and not read further: one long text in a list.
    const size = 300 * 1024 * 1024
    const fd = openSync(join(assets, 'all_rna_cell_lines.json'), 'w')
    writeSync(fd, '["')
    const chunk = Buffer.alloc(16 * 1024 * 1024, 'a')
    for (let done = 0; done < size; done += chunk.length) writeSync(fd, chunk)
    writeSync(fd, '"]')
    closeSync(fd)
    const [pid] = session.pids()
    loaded(await reloadAndSettle(driver, 120_000))
    const after = await search(driver, 'gene', 'tp53')
    assert.deepEqual(after.panes.gene.titles, ['A549 7.5', 'HELA 5'])
    const peak = Number(/VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) * 1024
    assert.ok(peak < size, `the UI process peaked at ${peak} bytes`)
    rmSync(join(assets, 'all_rna_cell_lines.json'))
  })
})
