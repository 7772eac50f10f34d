// jsdom lays nothing out: every element is 0 px high and nothing ever changes size. The explorer's
// result lists draw only the boxes in the window's view, by their heights and the window's
// scroll position, so the tests give a result box a height and move the window by hand.

// A result box's height here (a result box is what carries its index in the list).
export const BOX_PX = 100

// Reports each element's size once when it is first observed, as a ResizeObserver does; nothing
// is laid out, so nothing changes size after that.
class StillResizeObserver {
  constructor(callback) {
    this.callback = callback
    this.watched = new Set()
  }

  observe(target) {
    if (this.watched.has(target)) return
    this.watched.add(target)
    queueMicrotask(() => {
      if (!this.watched.has(target)) return
      const height = target.offsetHeight
      const size = [{ blockSize: height, inlineSize: 0 }]
      this.callback([{ target, borderBoxSize: size, contentBoxSize: size, contentRect: { width: 0, height } }], this)
    })
  }

  unobserve(target) {
    this.watched.delete(target)
  }

  disconnect() {
    this.watched.clear()
  }
}

export function installLayout() {
  globalThis.ResizeObserver = StillResizeObserver
  window.ResizeObserver = StillResizeObserver
  Object.defineProperty(HTMLElement.prototype, 'offsetHeight', {
    configurable: true,
    get() {
      return this.hasAttribute('data-index') ? BOX_PX : 0
    },
  })
  // jsdom scrolls nowhere; the window here goes where it is sent
  window.scrollTo = (options, y) => scrollWindowTo(typeof options === 'object' ? options.top ?? window.scrollY : y)
  scrollWindowTo(0)
}

// Scrolls the window to `y` as a user would: the page tells its listeners.
export function scrollWindowTo(y) {
  Object.defineProperty(window, 'scrollY', { configurable: true, value: y })
  Object.defineProperty(window, 'pageYOffset', { configurable: true, value: y })
  window.dispatchEvent(new Event('scroll'))
}
