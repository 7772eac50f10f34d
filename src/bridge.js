// The page's calls to the native side. Every call goes through the invoke entry that the
// framework's page initialisation script defines before this module runs.

// The base directory "Resource": the folder that holds the program's executable.
const RESOURCE_DIRECTORY = 11

// Hands a command to the native side. `args` is a JSON value, or raw bytes (Uint8Array,
// ArrayBuffer or an array of byte values) sent unchanged as the request body; `options.headers`
// are request headers. Resolves with the reply and rejects with the command's error value.
export async function invoke(cmd, args = {}, options = {}) {
  const internals = globalThis.window?.__TRAMA_INTERNALS__
  if (typeof internals?.invoke !== 'function') {
    throw new Error('the bridge to the native side is not available in this page')
  }
  return internals.invoke(cmd, args, options)
}

// The absolute path of `path` under the resource directory.
export async function resolveResource(path) {
  return invoke('plugin:path|resolve_directory', { directory: RESOURCE_DIRECTORY, path })
}

const isArrayBuffer = (value) => Object.prototype.toString.call(value) === '[object ArrayBuffer]'

// The bytes of a file read's reply: an ArrayBuffer, or an array of byte values when the bridge
// has fallen back to message passing.
function replyBytes(reply) {
  if (isArrayBuffer(reply)) return new Uint8Array(reply)
  if (ArrayBuffer.isView(reply)) return new Uint8Array(reply.buffer, reply.byteOffset, reply.byteLength)
  if (Array.isArray(reply)) return Uint8Array.from(reply)
  throw new TypeError(`a file read answered ${reply === null ? 'null' : typeof reply} instead of bytes`)
}

// Reads a text file: UTF-8, a leading byte-order mark dropped, every malformed sequence read as
// U+FFFD.
export async function loadTextFile(path) {
  const reply = await invoke('plugin:fs|read_text_file', { path })
  return new TextDecoder('utf-8').decode(replyBytes(reply))
}

// Shows the save dialog; resolves with the chosen path, or null when the user cancelled.
export async function showSaveDialog(options) {
  return invoke('plugin:dialog|save', { options })
}

// Writes `text` as UTF-8 (no byte-order mark) to `path`. The path travels percent-encoded in a
// header, and the options as their JSON text ("undefined" when there are none, which the native
// side reads as the defaults: create the file or replace its contents).
export async function saveTextFile(path, text, options) {
  await invoke('plugin:fs|write_text_file', new TextEncoder().encode(text), {
    headers: {
      path: encodeURIComponent(path),
      options: String(JSON.stringify(options)),
    },
  })
}
