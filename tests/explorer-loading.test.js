// The loading sequence of the eight data files.
import { describe, expect, it, vi } from 'vitest'
import { DataFileError, loadDataFiles } from '../src/explorer/loading.js'

const PATHS = [
  './assets/tobrin_by_cell.json',
  './assets/tobrin_by_gene.json',
  './assets/all_rna_cell_lines.json',
  './assets/found_cellines.json',
  './assets/tobrin_cell_names.json',
  './assets/atlas_dict.json',
  './assets/synonym_dict.json',
  './assets/tobrin_celllines_details.json',
]

// The files to load, each storing its value into `stored` under its path.
const filesInto = (stored) => PATHS.map((path) => ({ path, store: (value) => stored.push([path, value]) }))
const counted = (store) => PATHS.map((path) => ({ path, store }))

describe('loadDataFiles', () => {
  it('reads the files strictly one after another, in their order, each parsed into its store', async () => {
    const pending = []
    const readText = vi.fn((path) => new Promise((resolve) => pending.push(() => resolve(`{"file":"${path}","k":1,"k":2}`))))
    const stored = []
    const done = loadDataFiles(readText, filesInto(stored))
    for (let i = 0; i < PATHS.length; i++) {
      await new Promise((resolve) => setTimeout(resolve)) // lets the loading run as far as it can
      expect(readText).toHaveBeenCalledTimes(i + 1)
      expect(stored).toHaveLength(i) // the next file is read only once the previous one is stored
      pending[i]()
    }
    await done
    expect(readText.mock.calls.map(([path]) => path)).toEqual(PATHS)
    // a repeated key: the last value counts
    expect(stored).toEqual(PATHS.map((path) => [path, { file: path, k: 2 }]))
  })

  it.each([
    ['a refused read', 6, () => Promise.reject('forbidden path: /opt/p/assets/synonym_dict.json'),
      'Could not load ./assets/synonym_dict.json: forbidden path: /opt/p/assets/synonym_dict.json'],
    ['a text that is no JSON', 0, async () => '{"a":', /^Could not load \.\/assets\/tobrin_by_cell\.json: .+/],
    ['an empty file', 2, async () => '', /^Could not load \.\/assets\/all_rna_cell_lines\.json: .+/],
  ])('stops at %s and reads no later file', async (_what, failing, fail, message) => {
    const readText = vi.fn((path) => (path === PATHS[failing] ? fail() : Promise.resolve('[]')))
    const store = vi.fn()
    const error = await loadDataFiles(readText, counted(store)).catch((e) => e)
    expect(error).toBeInstanceOf(DataFileError)
    expect(error.path).toBe(PATHS[failing])
    expect(error.message).toMatch(message)
    expect(readText).toHaveBeenCalledTimes(failing + 1)
    expect(store).toHaveBeenCalledTimes(failing)
  })

  it('records each file\'s read and parse as measures, and loads on where measures cannot be recorded', async () => {
    performance.clearMeasures()
    await loadDataFiles(async () => '[]', counted(() => {}))
    expect(performance.getEntriesByType('measure').map((m) => m.name)).toEqual(
      PATHS.flatMap((path) => [`read ${path}`, `parse ${path}`]),
    )
    const broken = vi.spyOn(performance, 'measure').mockImplementation(() => {
      throw new TypeError('no user timing here')
    })
    const store = vi.fn()
    try {
      await loadDataFiles(async () => '{}', counted(store))
    } finally {
      broken.mockRestore()
    }
    expect(store).toHaveBeenCalledTimes(PATHS.length)
  })
})
