// A result list as the view draws it: in steps (see ../explorer/fill.js), the first screenful at
// once and the rest between frames. A new list drops the unfinished fill of the one before.
import { computed, onBeforeUnmount, shallowRef, watch } from 'vue'
import { FIRST_ROWS, carryOver, createFill, drawnRows } from '../explorer/fill.js'

// The most boxes that a new list removes one by one. When it would remove more, the list's block
// is made anew instead: the engine drops a whole block at once far faster than thousands of its
// children one after another.
export const REMOVE_IN_PLACE = 100

// `list`: a ref or computed of rows, replaced whole; `key`: a row's key in the view. Answers
// `rows`, the rows to draw now, in the list's order, and `block`, the key of the block that holds
// them. The boxes of a list before that stay in the new one are kept (and drawn from the start),
// unless the block is made anew.
export function useFilledList(list, key) {
  const count = shallowRef(0)
  const kept = shallowRef(new Set())
  const block = shallowRef(0)
  const fill = createFill({
    show: (n) => (count.value = n),
    frame: (callback) => requestAnimationFrame(callback),
    cancelFrame: (id) => cancelAnimationFrame(id),
  })

  // Runs before the view is drawn, so that the view never shows one list with another's rows.
  watch(list, (next, previous) => {
    const drawn = drawnRows(previous ?? [], count.value, kept.value, key)
    const carried = carryOver(drawn, next, key)
    if (carried.kept === null || carried.removed > REMOVE_IN_PLACE) {
      if (drawn.length > 0) block.value++
      kept.value = new Set()
      fill.start(next.length, FIRST_ROWS)
    } else {
      kept.value = carried.kept
      fill.start(next.length, Math.max(FIRST_ROWS, carried.lead))
    }
  }, { immediate: true })

  onBeforeUnmount(fill.stop)

  return { rows: computed(() => drawnRows(list.value, count.value, kept.value, key)), block }
}
