// @vitest-environment jsdom
// The data files' state, in a bare component, with the bridge module replaced by fakes.
import { afterEach, expect, it, vi } from 'vitest'
import { createApp, h, nextTick, ref } from 'vue'
import { useDataFiles } from '../src/composables/useDataFiles.js'
import * as bridge from '../src/bridge.js'

vi.mock('../src/bridge.js', () => ({ resolveResource: vi.fn(), loadTextFile: vi.fn() }))

// The fields, in loading order, with the file each one holds.
const FIELDS = [
  ['cell_dict', './assets/tobrin_by_cell.json'],
  ['gene_dict', './assets/tobrin_by_gene.json'],
  ['all_rna_cell_lines', './assets/all_rna_cell_lines.json'],
  ['tobrin_found_cell_lines', './assets/found_cellines.json'],
  ['tobrin_all_cell_lines', './assets/tobrin_cell_names.json'],
  ['atlas_dict', './assets/atlas_dict.json'],
  ['gene_synonyms', './assets/synonym_dict.json'],
  ['cell_details_dict', './assets/tobrin_celllines_details.json'],
]

let app
afterEach(() => {
  app?.unmount()
  vi.restoreAllMocks()
})

// Mounts a component that uses the files; each read waits until the test releases it. Answers the
// state, the two status texts and the releases, one per read asked for.
function mount() {
  const messages = { cell_message: ref('cell loading'), gene_message: ref('gene loading') }
  const reads = []
  bridge.resolveResource.mockImplementation(async (path) => `/res/${path}`)
  bridge.loadTextFile.mockImplementation((path) => new Promise((resolve) => reads.push(() => resolve(JSON.stringify({ path })))))
  let state
  app = createApp({ setup: () => ((state = useDataFiles(messages)), () => h('div')) })
  app.mount(document.createElement('div'))
  return { state, messages, reads }
}

const settle = async () => {
  await new Promise((resolve) => setTimeout(resolve))
  await nextTick()
}

it('stores each file in its field and sets each status once its file is in, enabling searching after the last', async () => {
  vi.spyOn(console, 'log').mockImplementation(() => {})
  const { state, messages, reads } = mount()
  const look = () => [messages.cell_message.value, messages.gene_message.value, state.search_disabled.value]
  const stages = [look()]
  expect(FIELDS.map(([field]) => state[field].value)).toEqual([{}, {}, [], [], [], {}, {}, {}])
  for (let i = 0; i < FIELDS.length; i++) {
    await settle()
    expect(reads).toHaveLength(i + 1)
    reads[i]()
    await settle()
    stages.push(look())
  }
  expect(stages).toEqual([
    ['cell loading', 'gene loading', true],
    ['Cell DB Loaded!', 'gene loading', true],
    ...Array(6).fill(['Cell DB Loaded!', 'Gene DB Loaded!', true]),
    ['Cell DB Loaded!', 'Gene DB Loaded!', false],
  ])
  expect(Object.fromEntries(FIELDS.map(([field]) => [field, state[field].value]))).toEqual(
    Object.fromEntries(FIELDS.map(([field, path]) => [field, { path: `/res/${path}` }])),
  )
  expect(state.load_error.value).toBe('')
  expect(console.log.mock.calls).toEqual([['Loading DBs']])
})
