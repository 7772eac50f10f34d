// The eight data files of the explorer and whether searching may start, loaded once when the
// component that uses them is mounted.
import { onMounted, ref, shallowRef } from 'vue'
import { loadTextFile, resolveResource } from '../bridge.js'
import { loadDataFiles } from '../explorer/loading.js'

// `cell_message` and `gene_message` are the two panes' status texts: each is set once its pane's
// file is stored.
export function useDataFiles({ cell_message, gene_message }) {
  // The files are large and replaced whole, never changed in place: they are reactive as values
  // only, not member by member.
  const cell_dict = shallowRef({})
  const gene_dict = shallowRef({})
  const all_rna_cell_lines = shallowRef([])
  const tobrin_found_cell_lines = shallowRef([])
  const tobrin_all_cell_lines = shallowRef([])
  const atlas_dict = shallowRef({})
  const gene_synonyms = shallowRef({})
  const cell_details_dict = shallowRef({})

  // True until all eight files are loaded; for the rest of the run when one of them fails.
  const search_disabled = ref(true)
  // Why the loading stopped; empty while nothing has failed.
  const load_error = ref('')

  const into = (state, then = () => {}) => (value) => {
    state.value = value
    then()
  }

  // In loading order: each file's path under the resource folder and where its value goes.
  const files = [
    { path: './assets/tobrin_by_cell.json', store: into(cell_dict, () => (cell_message.value = 'Cell DB Loaded!')) },
    { path: './assets/tobrin_by_gene.json', store: into(gene_dict, () => (gene_message.value = 'Gene DB Loaded!')) },
    { path: './assets/all_rna_cell_lines.json', store: into(all_rna_cell_lines) },
    { path: './assets/found_cellines.json', store: into(tobrin_found_cell_lines) },
    { path: './assets/tobrin_cell_names.json', store: into(tobrin_all_cell_lines) },
    { path: './assets/atlas_dict.json', store: into(atlas_dict) },
    { path: './assets/synonym_dict.json', store: into(gene_synonyms) },
    { path: './assets/tobrin_celllines_details.json', store: into(cell_details_dict) },
  ]

  // The loading's start and end are User Timing marks, for measurements of the running page.
  async function load() {
    performance.mark('explorer-load-start')
    console.log('Loading DBs')
    try {
      await loadDataFiles(async (path) => loadTextFile(await resolveResource(path)), files)
    } catch (error) {
      console.error(error.cause ?? error)
      load_error.value = error.message
      return
    }
    search_disabled.value = false
    performance.mark('explorer-loaded')
  }

  onMounted(load)

  return {
    cell_dict, gene_dict, all_rna_cell_lines, tobrin_found_cell_lines, tobrin_all_cell_lines,
    atlas_dict, gene_synonyms, cell_details_dict, search_disabled, load_error,
  }
}
