#pragma once
// Carrying entity declarations along with a subtree that moves into another
// document: a reference such as &e; in the subtree means nothing there unless
// that document declares e too.

#include <libxml/entities.h>
#include <libxml/tree.h>

#include <string>
#include <vector>

// Collects into used the general entities that subtree refers to, in its
// content and in attribute values, and those their values refer to in turn,
// as subtree's document declares them (each once; the predefined ones such
// as &lt; are left out). False, with why set, when one is not declared.
bool collectUsedEntities(xmlNodePtr subtree, std::vector<xmlEntityPtr>& used, std::string& why);

// Declares entity in doc's internal subset (created when doc has none),
// unless doc declares the same entity already. False, with why set, when doc
// declares one of that name differently or memory runs out.
bool declareEntity(xmlDocPtr doc, const xmlEntity* entity, std::string& why);
