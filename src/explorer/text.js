// How a value of the data files becomes text: a missing or null value is nothing, anything else
// its string form.
export const text = (value) => (value == null ? '' : String(value))

// Whether a value is a dictionary, a JSON object: a list, null or any other value is none.
export const isDictionary = (value) => value !== null && typeof value === 'object' && !Array.isArray(value)

// Whether a loaded dictionary holds an entry for the key: its own entries only, so that a key
// such as "constructor" or "__proto__" is an ordinary key. A value that is no dictionary holds none.
export const hasEntry = (dict, key) => isDictionary(dict) && Object.hasOwn(dict, key)

// The text of a failure, whether the bridge rejected with a text or something threw an error.
export function errorText(error) {
  if (typeof error === 'string') return error
  if (error !== null && typeof error === 'object' && typeof error.message === 'string') return error.message
  if (error !== null && typeof error === 'object') {
    try {
      return JSON.stringify(error)
    } catch {
      // not serialisable: fall back to the string form
    }
  }
  return String(error)
}
