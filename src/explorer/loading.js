// The loading of the data files, and the panes' status texts while it runs.
import { errorText } from './text.js'

export const LOADING_GENE_DB = 'Loading Gene DB..'
export const LOADING_CELL_DB = 'Loading Cell lines DB..'

// A step of the loading that failed: which file, and why.
export class DataFileError extends Error {
  constructor(path, cause) {
    super(`Could not load ${path}: ${errorText(cause)}`, { cause })
    this.name = 'DataFileError'
    this.path = path
  }
}

// Loads the `files` ({ path, store }) strictly one after another, in their order:
// `readText(path)` resolves with a file's whole text, which is parsed as JSON and handed to the
// file's `store(value)` before the next file is read. Stops at the first failure with a
// DataFileError; the later files are not read.
//
// Each file's reading and parsing are recorded as User Timing measures ("read PATH", "parse PATH").
export async function loadDataFiles(readText, files) {
  for (const file of files) {
    let value, started, read, parsed
    try {
      started = performance.now()
      const text = await readText(file.path)
      read = performance.now()
      value = JSON.parse(text)
      parsed = performance.now()
    } catch (error) {
      throw new DataFileError(file.path, error)
    }
    measure(`read ${file.path}`, started, read)
    measure(`parse ${file.path}`, read, parsed)
    file.store(value)
  }
}

// A measure that cannot be recorded is left out; it never stops the loading.
function measure(name, start, end) {
  try {
    performance.measure(name, { start, end })
  } catch {}
}
