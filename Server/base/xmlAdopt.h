#pragma once
// Moving a subtree from one libxml2 document into another.

#include <libxml/tree.h>

// Prepares subtree, an element of another document, to be linked next to
// place and to outlive its own document. libxml2 2.9 does not do this when
// it links a node into another document: strings interned in the old
// document's dictionary are interned in place's document's dictionary (or
// copied when it has none), the xml namespace (of xml:lang, xml:space,
// xml:id) becomes place's document's, and entity references, which point at
// the old document's declarations, are kept by name only.
//
// False only when memory ran out part way; the subtree then belongs to
// neither document and must be neither linked nor freed.
bool adoptSubtree(xmlNodePtr subtree, xmlNodePtr place);
