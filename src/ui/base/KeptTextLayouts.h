#pragma once

class QTextDocument;

// Makes every paragraph of `document`, present and future, keep its line
// breaks and glyphs after it is laid out, until its text or format changes.
//
// Qt drops that data at the end of each layout, so the cursor placement and
// the paint that follow every key rebuild it for the whole paragraph, twice
// more per key; in one long paragraph, such as notes markup without line
// breaks, that is most of a key's cost. The price is the memory the layout
// needed anyway, kept while the paragraph is unchanged.
void keepTextLayouts(QTextDocument &document);
