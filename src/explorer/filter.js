// The result filters: a row stays when its name contains the filter text, ignoring case.
import { byNtpmDescending, searchKey } from './search.js'
import { text } from './text.js'

// `rows` itself for an empty filter; otherwise the rows whose `field`, lower-cased, contains the
// trimmed, lower-cased filter, strongest first. A filter of blanks keeps every row.
export function narrow(rows, filter, field) {
  if (filter === '') return rows
  const needle = searchKey(filter)
  return byNtpmDescending(rows.filter((row) => text(row[field]).toLowerCase().includes(needle)))
}
