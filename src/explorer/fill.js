// Drawing a long list in steps, so that the window keeps answering while thousands of boxes arrive:
// the first screenful at once, then more rows in each animation frame until all are drawn.
//
// The rows drawn in one step grow while frames stay short and shrink when one runs long: a frame's
// length (between two animation-frame timestamps) holds the layout and painting of the rows the
// step before it added.

// Rows drawn at once: more than a tall window shows.
export const FIRST_ROWS = 40
// The frame length that the steps aim at, below what a user feels as a stall. Part of a frame's
// length does not depend on the step: the engine walks the whole list at each step.
export const FRAME_TARGET_MS = 60
const STEP_FIRST = 200
const STEP_MIN = 100
const STEP_MAX = 2000

// The next step's size after a frame of `frameMs` that followed a step of `step` rows.
export function nextStep(step, frameMs) {
  if (!(frameMs > 0)) return step
  if (frameMs > FRAME_TARGET_MS) return Math.max(STEP_MIN, Math.floor(step * (FRAME_TARGET_MS / frameMs)))
  if (frameMs < FRAME_TARGET_MS * 0.6) return Math.min(STEP_MAX, Math.ceil(step * 1.5))
  return step
}

// What a new list `next` keeps of the rows drawn of the list before (`drawn`, in order); `key`
// names a row. `kept`: the keys of the drawn rows that `next` holds too, or null when `next`
// holds them in another order (so that keeping them would move boxes); `removed`: how many drawn
// rows `next` drops; `lead`: how many of its leading rows are drawn already.
export function carryOver(drawn, next, key) {
  const drawnKeys = new Set(drawn.map(key))
  const order = []
  for (const row of next) if (drawnKeys.has(key(row))) order.push(key(row))
  const removed = drawn.length - order.length
  let i = 0
  for (const row of drawn) if (i < order.length && key(row) === order[i]) i++
  if (i < order.length) return { kept: null, removed, lead: 0 }
  const kept = new Set(order)
  let lead = 0
  while (lead < next.length && kept.has(key(next[lead]))) lead++
  return { kept, removed, lead }
}

// The rows of `list` to draw: its first `count` rows and, after them, the rows whose keys are in
// `kept`, all in the list's order.
export function drawnRows(list, count, kept, key) {
  if (kept.size === 0 || count >= list.length) return list.slice(0, count)
  return list.filter((row, i) => i < count || kept.has(key(row)))
}

// A fill of one list at a time. `show(count)` is told how many leading rows to draw, after each
// step; `frame` and `cancelFrame` schedule a callback before the next frame, as
// requestAnimationFrame does (its callbacks get the frame's timestamp).
export function createFill({ show, frame, cancelFrame }) {
  let pending = null
  let total = 0
  let count = 0
  let step = STEP_FIRST
  let last = null

  const stop = () => {
    if (pending !== null) cancelFrame(pending)
    pending = null
  }

  function tick(time) {
    pending = null
    if (last !== null) step = nextStep(step, time - last)
    last = time
    count = Math.min(total, count + step)
    show(count)
    if (count < total) pending = frame(tick)
  }

  return {
    // Draws the first `first` rows of a list of `length` now and the rest in later frames;
    // drops the unfinished fill of the list before.
    start(length, first) {
      stop()
      total = length
      count = Math.min(length, first)
      last = null
      show(count)
      if (count < total) pending = frame(tick)
    },
    stop,
    get filling() {
      return pending !== null
    },
  }
}
