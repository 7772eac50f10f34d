// A result list as the view draws it: only the boxes in and near the window's view are in the
// document, while the page scrolls as a whole over the height of the whole list. The boxes drawn
// are measured, so a box may be of any height.
//
// The list's block keeps its boxes in the normal flow: the height of the rows above the first box
// drawn and below the last one is the block's own padding (`--above`, `--below`, added to the
// block's padding by the view's style), so the block holds nothing but boxes.
import { useWindowVirtualizer } from '@tanstack/vue-virtual'
import { computed, onBeforeUnmount, onMounted, shallowRef, watch } from 'vue'

// Boxes drawn beyond each edge of the view, so that a short scroll shows boxes at once.
export const OVERSCAN = 6

// `list`: a ref or computed of rows, replaced whole; `key`: a row's key; `estimate`: a box's height
// in pixels before it is measured. Answers `block`, the ref to set on the list's element; `shown`,
// the rows to draw now, each with its `index` in the list; `measure`, the ref function of a box
// (which carries its index in `data-index`); `spacing`, the block's style.
export function useWindowList(list, key, estimate) {
  const block = shallowRef(null)
  // Where the list's first box begins in the page: the virtualizer's positions are the page's.
  const offset = shallowRef(0)

  const virtualizer = useWindowVirtualizer(
    computed(() => {
      const rows = list.value
      return {
        count: rows.length,
        estimateSize: () => estimate,
        getItemKey: (index) => key(rows[index]),
        overscan: OVERSCAN,
        scrollMargin: offset.value,
      }
    }),
  )

  // A box measured above the view moves the page by its change in height, so that what the view
  // shows stays in place; but never while the page scrolls: moving it would stop a scroll that
  // the page animates (a key such as End, or any scroll while the page's scrolling is smooth)
  // where it stands.
  virtualizer.value.shouldAdjustScrollPositionOnItemSizeChange = (item, _delta, instance) =>
    !instance.isScrolling && item.start < instance.getScrollOffset()

  const shown = computed(() => {
    const rows = list.value
    return virtualizer.value.getVirtualItems().map((item) => ({ index: item.index, key: item.key, row: rows[item.index] }))
  })

  const spacing = computed(() => {
    const v = virtualizer.value
    const items = v.getVirtualItems()
    if (items.length === 0) return { '--above': '0px', '--below': '0px' }
    const above = items[0].start - offset.value
    const below = v.getTotalSize() - (items.at(-1).end - offset.value)
    return { '--above': `${Math.max(0, above)}px`, '--below': `${Math.max(0, below)}px` }
  })

  // The first box's place in the page: the block's top, its border and its padding without the
  // rows above the first box drawn.
  function place() {
    const el = block.value
    if (!el) return
    const style = getComputedStyle(el)
    const above = parseFloat(el.style.getPropertyValue('--above')) || 0
    const top = el.getBoundingClientRect().top + window.scrollY + el.clientTop + parseFloat(style.paddingTop) - above
    if (Math.abs(top - offset.value) > 0.5) offset.value = top
  }

  // What lies above the list (the controls, the status, the card) changes its place: its column
  // changes size with it.
  let observer = null
  onMounted(() => {
    place()
    observer = new ResizeObserver(place)
    observer.observe(block.value.parentElement)
  })
  onBeforeUnmount(() => observer?.disconnect())

  // A new list comes with a new status line above the block, which may move it.
  watch(list, place, { flush: 'post' })

  // A box drawn is measured and followed as it changes size; a box gone is let go (null).
  const measure = (el) => virtualizer.value.measureElement(el)

  return { block, shown, measure, spacing, virtualizer }
}
