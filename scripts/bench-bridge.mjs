// Benchmarks of the page bridge in the real program: a 200 MB file read into the page against
// the floor of filling a buffer of the same size in the page, and small sequential calls.
// Prints a table and writes it as JSON under build/bench/.
import { mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { inPage, startDisplay, startSession } from '../e2e/harness.mjs'
import { median } from './bench/median.mjs'

const SIZE = 200 * 1024 * 1024
const RUNS = 5
const CALLS = 1000
// The page's clock is coarse: calls are timed in batches of ten.
const BATCH = 10

const display = await startDisplay()
const session = await startSession(display.display)
try {
  const { driver, folder } = session
  const file = join(folder.dir, 'assets', 'big.bin')
  writeFileSync(file, Buffer.alloc(SIZE, 0x41))
  const read = [], floor = []
  for (let run = 0; run < RUNS; run++) {
    const times = await inPage(
      driver,
      `const path = await invoke('plugin:path|resolve_directory', { directory: 11, path: './assets/big.bin' })
       let t0 = performance.now()
       const buffer = await invoke('plugin:fs|read_text_file', { path })
       const readMs = performance.now() - t0
       if (buffer.byteLength !== ${SIZE}) throw new Error('short read ' + buffer.byteLength)
       t0 = performance.now()
       const filled = new Uint8Array(${SIZE}).fill(0x41)
       const floorMs = performance.now() - t0
       return { readMs, floorMs, check: filled[${SIZE} - 1] }`,
      120_000,
    )
    read.push(times.readMs)
    floor.push(times.floorMs)
  }
  const calls = await inPage(
    driver,
    `const times = []
     for (let i = 0; i < ${CALLS / BATCH}; i++) {
       const t0 = performance.now()
       for (let j = 0; j < ${BATCH}; j++) await invoke('plugin:app|version')
       times.push((performance.now() - t0) / ${BATCH})
     }
     return times`,
    120_000,
  )
  const results = {
    read_200mb_ms: median(read),
    read_floor_ms: median(floor),
    read_ratio: median(read) / median(floor),
    read_goal_ratio: 2,
    small_call_median_ms: median(calls),
    small_call_goal_ms: 0.3,
  }
  const rows = [
    ['200 MB read into the page (median of 5)', `${results.read_200mb_ms.toFixed(0)} ms`],
    ['floor: new Uint8Array(n) filled', `${results.read_floor_ms.toFixed(0)} ms`],
    ['ratio (goal <= 2)', results.read_ratio.toFixed(2)],
    [`small call, median of ${CALLS} in batches of ${BATCH} (goal < 0.3 ms)`, `${results.small_call_median_ms.toFixed(3)} ms`],
  ]
  for (const [name, value] of rows) console.log(`${name.padEnd(56)} ${value}`)
  mkdirSync('build/bench', { recursive: true })
  writeFileSync('build/bench/bridge.json', JSON.stringify(results, null, 2) + '\n')
} finally {
  await session.end()
  display.stop()
}
