// How the view shows values and builds its outside addresses.
import { text } from './text.js'

const ATLAS = 'https://www.proteinatlas.org/'
const UNIPROT = 'https://www.uniprot.org/uniprotkb'

export const upper = (value) => text(value).toUpperCase()

// The gene card shows while the annotation of the gene found has at least one member.
export const hasCard = (gene) => gene !== null && typeof gene === 'object' && Object.keys(gene).length > 0

// The card's title: the first of the gene's comma-separated names.
export const cardTitle = (synonyms) => text(synonyms).split(',', 1)[0]

// The gene's page on the protein atlas.
export const atlasAddress = (ensemble, name) => `${ATLAS}${text(ensemble)}-${text(name)}`

// The protein's entry in the knowledge base; the knowledge base itself for a gene that names no
// protein.
export const uniprotAddress = (accession) => (text(accession) === '' ? UNIPROT : `${UNIPROT}/${text(accession)}/entry`)
