// trama's page initialisation script: injected at document start into every frame, ahead of the
// plugins' page scripts and the page's own. The backend calls this function expression with the
// run's bridge key. It defines the invoke entry on the native entry of trama's web process
// extension.
;(function (bridgeKey) {
  'use strict'
  const native = window.__TRAMA_NATIVE__
  if (!native || typeof native.invoke !== 'function') return
  if (Object.prototype.hasOwnProperty.call(window, '__TRAMA_INTERNALS__')) return

  const JSON_REPLY = 0
  const ERROR_REPLY = 1
  const FILE_REPLY = 2

  // Raw bytes travel as the request body; every other value as JSON text. Any view of a buffer
  // (a typed array or a DataView) is sent as the bytes it views.
  function rawBody(args) {
    if (args instanceof ArrayBuffer) return args
    if (ArrayBuffer.isView(args)) return new Uint8Array(args.buffer, args.byteOffset, args.byteLength)
    return null
  }

  function headerText(headers) {
    const out = {}
    if (headers == null) return '{}'
    const entries =
      typeof headers.entries === 'function' && !Array.isArray(headers)
        ? Array.from(headers.entries())
        : Array.isArray(headers)
          ? headers
          : Object.entries(headers)
    for (const [name, value] of entries) out[String(name).toLowerCase()] = String(value)
    return JSON.stringify(out)
  }

  function invoke(cmd, args = {}, options = {}) {
    return new Promise((resolve, reject) => {
      const body = rawBody(args)
      const argsText = body === null ? JSON.stringify(args === undefined ? {} : args) : null
      const headers = headerText(options && options.headers)
      native.invoke(String(cmd), bridgeKey, argsText, headers, body, (kind, value) => {
        if (kind === FILE_REPLY) resolve(value)
        else if (kind === JSON_REPLY) resolve(JSON.parse(value))
        else reject(JSON.parse(value))
      })
    })
  }

  Object.defineProperty(window, '__TRAMA_INTERNALS__', {
    value: Object.freeze({ invoke }),
    enumerable: false,
    configurable: false,
    writable: false,
  })
  Object.defineProperty(window, '__TRAMA_PATTERN__', {
    value: Object.freeze({ pattern: 'brownfield' }),
    enumerable: false,
    configurable: false,
    writable: false,
  })
})
