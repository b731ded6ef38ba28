// The commands on a folder of tables held to its rules: check FOLDER and
// refs.
#pragma once

#include <iosfwd>
#include <string>

#include "rule_check.h"

namespace tbl::cli {

// check FOLDER: every table file's own findings and every rule's. Exit 0
// with no error-severity finding, 1 with one, 2 a rules file that cannot be
// used, 3 a file that cannot be read.
int runCheckFolder(const std::string& folder, const std::string& rulesPath, bool json,
                   std::ostream& out, std::ostream& err);

// What a rule's finding says after its record and box: "5001 is no
// ObjectBase.tbl Edit1 编号", "15 is out of range 0–10".
std::string ruleMessage(const rules::RuleFinding& f);

// refs FOLDER TABLE KEY: every record that refers to the key. Exit 0 when
// there is one, 1 when there is none.
int runRefs(const std::string& folder, const std::string& rulesPath, const std::string& table,
            const std::string& key, std::ostream& out, std::ostream& err);

}  // namespace tbl::cli
