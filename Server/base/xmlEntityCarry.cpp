/*
 * Finds the entities a subtree depends on and declares them, one per call, in another document.
 * collectUsedEntities walks the tree and hands each reference to a Collector, which also follows
 * the references inside entity values. Names are resolved through the subtree's current doc, so
 * collecting has to come before the move. declareEntity then accepts an equal declaration or adds
 * a new one.
 */
#include "xmlEntityCarry.h"

#include <algorithm>
#include <cstring>

namespace {

std::string text(const xmlChar* s) {
  return s != nullptr ? reinterpret_cast<const char*>(s) : "";
}

class Collector {
 public:
  Collector(xmlDocPtr from, std::vector<xmlEntityPtr>& usedOut, std::string& whyOut)
      : doc(from), used(usedOut), why(whyOut) {}

  // Adds the entity called name and, through its value, what it refers to.
  bool reference(const std::string& name) {
    // A stack of names replaces recursion. If a has the value "&b;&c;", b and c are pushed, c is
    // taken first, and used becomes a, c, b.
    std::vector<std::string> pending{name};
    while (!pending.empty()) {
      const std::string current = pending.back();
      pending.pop_back();
      xmlEntityPtr entity =
          doc != nullptr ? xmlGetDocEntity(doc, BAD_CAST current.c_str()) : nullptr;
      if (entity == nullptr) {
        why = "it refers to entity '" + current + "', which it does not declare";
        return false;
      }
      if (entity->etype == XML_INTERNAL_PREDEFINED_ENTITY) continue;
      // used doubles as the visited list: an entity enters it before its value is read, so two
      // entities that refer to each other cannot loop forever.
      if (std::find(used.begin(), used.end(), entity) != used.end()) continue;
      used.push_back(entity);
      referencesIn(entity->content, pending);
    }
    return true;
  }

 private:
  // The names of the entity references (&name;) in an entity's value;
  // character references (&#...;) were replaced when it was declared.
  static void referencesIn(const xmlChar* value, std::vector<std::string>& names) {
    if (value == nullptr) return;
    const char* s = reinterpret_cast<const char*>(value);
    for (const char* amp = std::strchr(s, '&'); amp != nullptr; amp = std::strchr(amp + 1, '&')) {
      if (amp[1] == '#') continue;
      const char* end = std::strchr(amp + 1, ';');
      // With no semicolon after this ampersand, no later ampersand can end a reference either.
      if (end == nullptr) return;
      const std::string name(amp + 1, end);
      // In "x & y &e;" the first candidate is " y &e", rejected for its blanks; the search resumes
      // just after that ampersand and finds e.
      if (!name.empty() && name.find_first_of(" \t\r\n<&\"'") == std::string::npos) {
        names.push_back(name);
      }
    }
  }

  xmlDocPtr doc;
  std::vector<xmlEntityPtr>& used;
  std::string& why;
};

}  // namespace

bool collectUsedEntities(xmlNodePtr subtree, std::vector<xmlEntityPtr>& used, std::string& why) {
  if (subtree == nullptr) return true;
  Collector collector(subtree->doc, used, why);
  // Depth first without recursion; entity references are not entered.
  for (xmlNodePtr node = subtree; node != nullptr;) {
    if (node->type == XML_ENTITY_REF_NODE && !collector.reference(text(node->name))) return false;
    if (node->type == XML_ELEMENT_NODE) {
      // Attributes are not among an element's children, so the walk below would miss their
      // references.
      for (xmlAttrPtr attr = node->properties; attr != nullptr; attr = attr->next) {
        for (xmlNodePtr part = attr->children; part != nullptr; part = part->next) {
          if (part->type == XML_ENTITY_REF_NODE && !collector.reference(text(part->name))) {
            return false;
          }
        }
      }
    }
    if (node->type != XML_ENTITY_REF_NODE && node->children != nullptr) {
      node = node->children;
      continue;
    }
    while (node != subtree && node->next == nullptr) node = node->parent;
    node = node == subtree ? nullptr : node->next;
  }
  return true;
}

bool declareEntity(xmlDocPtr doc, const xmlEntity* entity, std::string& why) {
  const std::string name = text(entity->name);
  xmlEntityPtr existing = xmlGetDocEntity(doc, entity->name);
  if (existing != nullptr) {
    // xmlStrEqual takes two null pointers as equal, so internal entities without identifiers are
    // compared by type and value alone.
    if (existing->etype == entity->etype && xmlStrEqual(existing->content, entity->content) &&
        xmlStrEqual(existing->ExternalID, entity->ExternalID) &&
        xmlStrEqual(existing->SystemID, entity->SystemID)) {
      return true;
    }
    why = "entity '" + name + "' is declared differently in the document and in an included file";
    return false;
  }
  // xmlAddDocEntity needs an internal subset to add to; a new one takes the root element's name,
  // as a DOCTYPE does.
  if (doc->intSubset == nullptr) {
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (root == nullptr || xmlCreateIntSubset(doc, root->name, nullptr, nullptr) == nullptr) {
      why = "out of memory";
      return false;
    }
  }
  if (xmlAddDocEntity(doc, entity->name, static_cast<int>(entity->etype), entity->ExternalID,
                      entity->SystemID, entity->content) == nullptr) {
    why = "cannot declare entity '" + name + "'";
    return false;
  }
  return true;
}
