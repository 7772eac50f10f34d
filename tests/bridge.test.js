// The page-side calls over a fake invoke entry: command keys, arguments, headers and decoding.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { invoke, loadTextFile, resolveResource, saveTextFile, showSaveDialog } from '../src/bridge.js'

let native

beforeEach(() => {
  native = vi.fn(async () => null)
  globalThis.window = { __TRAMA_INTERNALS__: { invoke: native } }
})

afterEach(() => {
  delete globalThis.window
})

const bytes = (...values) => new Uint8Array(values)
const utf8 = (text) => new TextEncoder().encode(text)

describe('invoke', () => {
  it('hands command, arguments and options to the invoke entry and returns its promise', async () => {
    native.mockResolvedValueOnce({ answer: 42 })
    await expect(invoke('plugin:app|name', { a: 1 }, { headers: { x: 'y' } })).resolves.toEqual({ answer: 42 })
    expect(native).toHaveBeenCalledWith('plugin:app|name', { a: 1 }, { headers: { x: 'y' } })
  })

  it('defaults the arguments and options to empty objects', async () => {
    await invoke('close_splashscreen')
    expect(native).toHaveBeenCalledWith('close_splashscreen', {}, {})
  })

  it("rejects with the command's error value", async () => {
    native.mockRejectedValueOnce('Command nope not found')
    await expect(invoke('nope')).rejects.toBe('Command nope not found')
  })

  it('rejects with a clear error where the page has no bridge', async () => {
    delete globalThis.window
    await expect(invoke('plugin:app|name')).rejects.toThrow('bridge to the native side is not available')
  })
})

describe('resolveResource and showSaveDialog', () => {
  it('resolve under base directory 11 and answer the reply text', async () => {
    native.mockResolvedValueOnce('/opt/pendrel/assets/a.json')
    await expect(resolveResource('./assets/a.json')).resolves.toBe('/opt/pendrel/assets/a.json')
    expect(native).toHaveBeenCalledWith('plugin:path|resolve_directory', { directory: 11, path: './assets/a.json' }, {})
  })

  it.each([
    ['a chosen path', '/home/u/out.csv'],
    ['a cancel', null],
  ])('pass the dialog options and answer %s', async (_what, reply) => {
    native.mockResolvedValueOnce(reply)
    const options = { defaultPath: 'tp53.csv', filters: [{ name: 'CSV', extensions: ['csv', 'txt'] }] }
    await expect(showSaveDialog(options)).resolves.toBe(reply)
    expect(native).toHaveBeenCalledWith('plugin:dialog|save', { options }, {})
  })
})

describe('loadTextFile', () => {
  it('reads the path with no options key', async () => {
    native.mockResolvedValueOnce(new ArrayBuffer(0))
    await expect(loadTextFile('/d/a b.json')).resolves.toBe('')
    expect(native).toHaveBeenCalledWith('plugin:fs|read_text_file', { path: '/d/a b.json' }, {})
  })

  it.each([
    ['plain ASCII', bytes(0x7b, 0x7d), '{}'],
    ['a leading byte-order mark dropped', bytes(0xef, 0xbb, 0xbf, 0x41), 'A'],
    ['only the leading byte-order mark dropped', bytes(0xef, 0xbb, 0xbf, 0xef, 0xbb, 0xbf), '\u{feff}'],
    ['a byte-order mark further in kept', bytes(0x41, 0xef, 0xbb, 0xbf), 'A\u{feff}'],
    ['multi-byte characters', utf8('Zürich Ωmega 🧬'), 'Zürich Ωmega 🧬'],
    ['a stray continuation byte', bytes(0x41, 0x80, 0x42), 'A\u{fffd}B'],
    ['a sequence cut short', bytes(0x41, 0xe2, 0x82), 'A\u{fffd}'],
    ['an invalid lead byte', bytes(0xff, 0x41), '\u{fffd}A'],
    ['an overlong encoding', bytes(0xc0, 0xaf), '\u{fffd}\u{fffd}'],
    ['an encoded surrogate', bytes(0xed, 0xa0, 0x80), '\u{fffd}\u{fffd}\u{fffd}'],
  ])('decodes %s', async (_what, data, text) => {
    native.mockResolvedValueOnce(data.buffer)
    await expect(loadTextFile('/f')).resolves.toBe(text)
  })

  it('takes an array of byte values as well as an ArrayBuffer', async () => {
    native.mockResolvedValueOnce([0xef, 0xbb, 0xbf, 0xc3, 0xa9, 0xff])
    await expect(loadTextFile('/f')).resolves.toBe('é\u{fffd}')
  })

  it('decodes only the viewed bytes of a typed array', async () => {
    const whole = utf8('xxhixx')
    native.mockResolvedValueOnce(whole.subarray(2, 4))
    await expect(loadTextFile('/f')).resolves.toBe('hi')
  })

  it.each([
    ['a text', 'not bytes'],
    ['null', null],
    ['an object', { length: 3 }],
  ])('rejects a reply that is %s instead of bytes', async (_what, reply) => {
    native.mockResolvedValueOnce(reply)
    await expect(loadTextFile('/f')).rejects.toThrow(TypeError)
  })

  it("rejects with the read's error text", async () => {
    native.mockRejectedValueOnce('forbidden path: /etc/passwd')
    await expect(loadTextFile('/etc/passwd')).rejects.toBe('forbidden path: /etc/passwd')
  })
})

describe('saveTextFile', () => {
  const call = () => {
    const [cmd, body, options] = native.mock.calls[0]
    return { cmd, body, headers: options.headers }
  }

  it('sends the UTF-8 bytes as the raw body, without a byte-order mark, and resolves with nothing', async () => {
    native.mockResolvedValueOnce(null)
    await expect(saveTextFile('/tmp/x.csv', 'gene;nTPM\nΩ;1.00\n')).resolves.toBeUndefined()
    const { cmd, body, headers } = call()
    expect(cmd).toBe('plugin:fs|write_text_file')
    expect(body).toBeInstanceOf(Uint8Array)
    expect([...body]).toEqual([...utf8('gene;nTPM\nΩ;1.00\n')])
    expect(Object.keys(headers).sort()).toEqual(['options', 'path'])
  })

  it.each([
    ['/tmp/plain.csv', '%2Ftmp%2Fplain.csv'],
    ["/a b/it's (1)!~*-_.csv", "%2Fa%20b%2Fit's%20(1)!~*-_.csv"],
    ['/données/Ω/🧬.csv', '%2Fdonn%C3%A9es%2F%CE%A9%2F%F0%9F%A7%AC.csv'],
    ['/x/%20;?#&=+$,@:.csv', '%2Fx%2F%2520%3B%3F%23%26%3D%2B%24%2C%40%3A.csv'],
  ])('percent-encodes the path %j as a URI component', async (path, header) => {
    await saveTextFile(path, '')
    expect(call().headers.path).toBe(header)
    expect(decodeURIComponent(call().headers.path)).toBe(path)
  })

  it.each([
    ['no options', undefined, 'undefined'],
    ['options', { append: true }, '{"append":true}'],
  ])('sends the JSON text of %s in the options header', async (_what, options, header) => {
    await saveTextFile('/tmp/x.csv', 'a', options)
    expect(call().headers.options).toBe(header)
  })

  it("rejects with the write's error text", async () => {
    native.mockRejectedValueOnce('forbidden path: /tmp/y.csv')
    await expect(saveTextFile('/tmp/y.csv', 'a')).rejects.toBe('forbidden path: /tmp/y.csv')
  })
})
