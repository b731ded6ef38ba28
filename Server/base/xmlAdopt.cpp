/*
 * Walks a subtree node by node and replaces pointers that lead into its old document. adoptSubtree
 * drives the walk, while an Adopter holds both dictionaries and treats each node's strings and
 * namespace. The Adopter reads the subtree's doc when it is built, so this has to run before the
 * subtree is relinked.
 */
#include "xmlAdopt.h"

#include <libxml/dict.h>

namespace {

class Adopter {
 public:
  Adopter(xmlNodePtr subtree, xmlNodePtr placeNode)
      : from(subtree->doc != nullptr ? subtree->doc->dict : nullptr),
        to(placeNode->doc != nullptr ? placeNode->doc->dict : nullptr),
        oldXmlNs(subtree->doc != nullptr ? subtree->doc->oldNs : nullptr),
        place(placeNode) {}

  void element(xmlNodePtr node) {
    name(node->name);
    ns(node->ns);
    for (xmlAttrPtr attr = node->properties; attr != nullptr; attr = attr->next) {
      name(attr->name);
      ns(attr->ns);
      for (xmlNodePtr part = attr->children; part != nullptr; part = part->next) other(part);
    }
  }

  void other(xmlNodePtr node) {
    name(node->name);
    text(node->content);
    // The child of a reference is the old document's entity declaration, so the link is cut.
    if (node->type == XML_ENTITY_REF_NODE) node->children = node->last = nullptr;
  }

  bool ok = true;

 private:
  const xmlChar* rehome(const xmlChar* s) {
    // A string the old dictionary does not own travels with its node; when both documents share
    // one dictionary, nothing needs copying.
    if (s == nullptr || from == nullptr || from == to || xmlDictOwns(from, s) != 1) return s;
    const xmlChar* copy = to != nullptr ? xmlDictLookup(to, s, -1) : xmlStrdup(s);
    // On failure the old string stays in place and the walk goes on; ok carries the failure to the
    // caller.
    if (copy == nullptr) ok = false;
    return copy != nullptr ? copy : s;
  }
  void name(const xmlChar*& s) { s = rehome(s); }
  void text(xmlChar*& s) { s = const_cast<xmlChar*>(rehome(s)); }

  void ns(xmlNsPtr& used) {
    // libxml2 keeps the xml namespace on the document, not on an element, so only that pointer is
    // exchanged.
    if (used == nullptr || used != oldXmlNs) return;
    if (xmlNs_ == nullptr) xmlNs_ = xmlSearchNs(place->doc, place, BAD_CAST "xml");
    if (xmlNs_ == nullptr) ok = false;
    if (xmlNs_ != nullptr) used = xmlNs_;
  }

  xmlDictPtr from;
  xmlDictPtr to;
  const xmlNs* oldXmlNs;
  xmlNodePtr place;
  xmlNsPtr xmlNs_ = nullptr;
};

}  // namespace

bool adoptSubtree(xmlNodePtr subtree, xmlNodePtr place) {
  if (subtree == nullptr || place == nullptr) return false;
  Adopter adopter(subtree, place);
  // Depth first without recursion; entity references are not entered.
  for (xmlNodePtr node = subtree; node != nullptr;) {
    if (node->type == XML_ELEMENT_NODE) {
      adopter.element(node);
    } else {
      adopter.other(node);
    }
    if (node->type != XML_ENTITY_REF_NODE && node->children != nullptr) {
      node = node->children;
      continue;
    }
    while (node != subtree && node->next == nullptr) node = node->parent;
    // Back at subtree the walk ends, so its own siblings are not touched.
    node = node == subtree ? nullptr : node->next;
  }
  return adopter.ok;
}
